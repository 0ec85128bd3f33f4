// The per-user data folder on a POSIX system without a convention of its own
// here: a folder of the program's in the home folder.

#include "core/program_folder.h"

#include <cstdlib>

namespace zorvane::core {

namespace fs = std::filesystem;

fs::path per_user_folder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return fs::path(home) / ".zorvane";
    }
    return {};
}

} // namespace zorvane::core
