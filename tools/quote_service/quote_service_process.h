#pragma once

// Runs our local quote service (zorvane-quote-service) for tests and
// benchmarks: started with the given options on an ephemeral port of
// 127.0.0.1, ended when this object goes, and with this process whatever
// becomes of it.

#include "app/quote_service_child.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zorvane::tools {

class QuoteServiceProcess {
public:
    // Throws std::runtime_error when the service does not start.
    explicit QuoteServiceProcess(std::vector<std::string> options = {});

    int port() const { return child_.port(); }
    // "127.0.0.1:<port>", as ZORVANE_QUOTE_HOST takes it.
    std::string host() const { return child_.host(); }

private:
    app::QuoteServiceChild child_;
};

} // namespace zorvane::tools
