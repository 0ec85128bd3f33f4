// The system's own software folders on POSIX systems, where pages never go.

#include "core/file_calls.h"

namespace zorvane::core::file_calls {

namespace fs = std::filesystem;

bool in_system_software_folder(const fs::path& folder) {
    for (const char* root : {"/usr", "/bin", "/sbin", "/lib", "/lib64"}) {
        const fs::path inside = folder.lexically_normal().lexically_relative(root);
        if (!inside.empty() && *inside.begin() != "..") {
            return true;
        }
    }
    return false;
}

} // namespace zorvane::core::file_calls
