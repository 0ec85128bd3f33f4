// The running program file on Linux, from the kernel's own link to it.

#include "core/file_calls.h"

#include <system_error>

namespace zorvane::core::file_calls {

namespace fs = std::filesystem;

fs::path program_file() {
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : program;
}

} // namespace zorvane::core::file_calls
