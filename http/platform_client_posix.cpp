/*
 * Makes the libcurl client, its CurlLimits taking the given bounds and the default name-cache
 * time.
 */
#include "http/curl/curl_internet_client.h"
#include "http/platform_client.h"

namespace zorvane::http {

std::unique_ptr<InternetClient> make_platform_client(const ClientLimits& limits) {
    return std::make_unique<CurlInternetClient>(CurlLimits{limits});
}

} // namespace zorvane::http
