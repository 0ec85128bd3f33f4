// The running program file on a POSIX system without a file of its own here.
// POSIX has no call that names it, and argv[0] is whatever the starting
// program chose to pass, so it cannot be told; a system that can tell it has
// its own program_file_<system>.cpp (/proc/self/exe on Linux).

#include "core/file_calls.h"

namespace zorvane::core::file_calls {

std::filesystem::path program_file() {
    return {};
}

} // namespace zorvane::core::file_calls
