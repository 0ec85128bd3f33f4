#pragma once

// The bounds every system's InternetClient keeps.

#include <cstddef>

namespace zorvane::http {

struct ClientLimits {
    // Every request blocks the window that made it, so a dead or black-holed
    // server must not freeze it for long: the connection must stand within
    // 2 s and the whole exchange, redirects included, end within 5 s.
    long connect_timeout_ms = 2000;
    long total_timeout_ms = 5000;
    // A body over this many bytes makes the request fail (empty body) rather
    // than let a broken or hostile server exhaust memory.
    std::size_t max_body_bytes = 8 * 1024 * 1024;
};

} // namespace zorvane::http
