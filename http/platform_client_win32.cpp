#include "http/platform_client.h"
#include "http/wininet/wininet_internet_client.h"

namespace zorvane::http {

std::unique_ptr<InternetClient> make_platform_client() {
    return std::make_unique<WinInetInternetClient>();
}

} // namespace zorvane::http
