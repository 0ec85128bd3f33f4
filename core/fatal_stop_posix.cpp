/*
 * Shows the fatal error box as one line, caption then message, on standard error.
 */
#include "core/fatal_stop.h"

#include <cstdio>

namespace zorvane::core {

void show_system_error_box(const std::string& caption, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
    std::fflush(stderr);
}

} // namespace zorvane::core
