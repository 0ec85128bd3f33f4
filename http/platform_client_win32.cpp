/*
 * Makes the WinInet client on Windows, handing it the caller's bounds.
 */
#include "http/platform_client.h"
#include "http/wininet/wininet_internet_client.h"

namespace zorvane::http {

std::unique_ptr<InternetClient> make_platform_client(const ClientLimits& limits) {
    return std::make_unique<WinInetInternetClient>(limits);
}

} // namespace zorvane::http
