// The per-user data folder on Linux: the XDG convention.

#include "core/program_folder.h"

#include <cstdlib>

namespace zorvane::core {

namespace fs = std::filesystem;

fs::path per_user_folder() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home != nullptr && fs::path(data_home).is_absolute()) {
        return fs::path(data_home) / "zorvane";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return fs::path(home) / ".local" / "share" / "zorvane";
    }
    return {};
}

} // namespace zorvane::core
