// The per-user data folder on Windows: the roaming application data folder.

#include "core/program_folder.h"

#include <string>

#include <windows.h>

namespace zorvane::core {

namespace fs = std::filesystem;

fs::path per_user_folder() {
    // The wide form: the user's name in the folder's path may hold characters
    // that the ANSI code page lacks.
    std::wstring app_data(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(L"APPDATA", app_data.data(),
                                                     static_cast<DWORD>(app_data.size()));
        if (length == 0) {
            return {};
        }
        if (length < app_data.size()) {
            app_data.resize(length);
            break;
        }
        app_data.resize(length); // the size needed, with the closing zero
    }
    const fs::path folder(app_data);
    if (!folder.is_absolute()) {
        return {};
    }
    return folder / L"Zorvane";
}

} // namespace zorvane::core
