#include "http/curl/curl_internet_client.h"
#include "http/platform_client.h"

namespace zorvane::http {

std::unique_ptr<InternetClient> make_platform_client(const ClientLimits& limits) {
    return std::make_unique<CurlInternetClient>(
        CurlLimits{.connect_timeout_ms = limits.connect_timeout_ms,
                   .total_timeout_ms = limits.total_timeout_ms,
                   .max_body_bytes = limits.max_body_bytes});
}

} // namespace zorvane::http
