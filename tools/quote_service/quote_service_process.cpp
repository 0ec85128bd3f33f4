#include "tools/quote_service/quote_service_process.h"

#include "tools/quote_service/service_start.h"

#include <cstdlib>
#include <stdexcept>

namespace zorvane::tools {

QuoteServiceProcess::QuoteServiceProcess(std::vector<std::string> options) {
    std::vector<std::string> arguments = {ZORVANE_QUOTE_SERVICE_PATH, "--port", "0"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::string port;
    process_ = start_program(arguments, port);
    port_ = std::atoi(port.c_str());
    if (port_ <= 0) {
        if (process_ != no_process) {
            end_program(process_);
        }
        throw std::runtime_error("the local quote service did not start");
    }
}

QuoteServiceProcess::~QuoteServiceProcess() {
    end_program(process_);
}

std::string QuoteServiceProcess::host() const {
    return "127.0.0.1:" + std::to_string(port_);
}

} // namespace zorvane::tools
