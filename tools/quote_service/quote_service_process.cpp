/*
 * Starts the quote service child from the path in ZORVANE_QUOTE_SERVICE_PATH, with "--watch-stdin"
 * placed ahead of the caller's options.
 */
#include "tools/quote_service/quote_service_process.h"

#include <utility>

namespace zorvane::tools {

namespace {

std::vector<std::string> tied(std::vector<std::string> options) {
    options.insert(options.begin(), "--watch-stdin");
    return options;
}

} // namespace

QuoteServiceProcess::QuoteServiceProcess(std::vector<std::string> options)
    : child_(ZORVANE_QUOTE_SERVICE_PATH, tied(std::move(options))) {}

} // namespace zorvane::tools
