#pragma once

// The HTTP client of the system the program runs on: WinInet on Windows,
// libcurl elsewhere. Each system's choice lives in its own file beside this
// one.

#include "http/client_limits.h"
#include "http/internet_client.h"

#include <memory>

namespace zorvane::http {

std::unique_ptr<InternetClient> make_platform_client(const ClientLimits& limits = {});

} // namespace zorvane::http
