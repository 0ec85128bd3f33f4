// The system's own software folders on Windows.

#include "core/file_calls.h"

namespace zorvane::core::file_calls {

// Windows keeps programs under Program Files, which only an administrator can
// write; a copy there keeps its pages in the per-user folder as any copy does
// that cannot write beside itself, so no folder is singled out here.
bool in_system_software_folder(const std::filesystem::path&) {
    return false;
}

} // namespace zorvane::core::file_calls
