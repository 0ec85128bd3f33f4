// A folder that refuses new files on Windows.

#include "support/file_hazards.h"

#include <windows.h>

namespace zorvane::test {

// Windows itself keeps no one from writing into a folder with the read-only
// flag; wine maps the flag to the Linux permission bits, which a test run as
// root does not heed. The folder is tried for real.
bool make_unwritable(const std::filesystem::path& folder) {
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_READONLY);
    const std::filesystem::path probe = folder / L".probe";
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return true;
    }
    CloseHandle(file);
    return false;
}

void make_writable(const std::filesystem::path& folder) {
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
}

} // namespace zorvane::test
