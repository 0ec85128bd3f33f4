// The per-user data folder on Linux (the XDG convention), and the system's
// own software folders, where pages never go.

#include "core/file_calls.h"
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

namespace file_calls {

bool in_system_software_folder(const fs::path& folder) {
    for (const char* root : {"/usr", "/bin", "/sbin", "/lib", "/lib64"}) {
        const fs::path inside = folder.lexically_normal().lexically_relative(root);
        if (!inside.empty() && *inside.begin() != "..") {
            return true;
        }
    }
    return false;
}

} // namespace file_calls

} // namespace zorvane::core
