// The running program file on Windows.

#include "core/file_calls.h"

#include <string>

#include <windows.h>

namespace zorvane::core::file_calls {

namespace fs = std::filesystem;

fs::path program_file() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return {};
        }
        // A name cut to the buffer fills it completely.
        if (length < name.size()) {
            name.resize(length);
            return fs::path(name);
        }
        if (name.size() >= 32768) {
            return {};
        }
        name.resize(name.size() * 2);
    }
}

} // namespace zorvane::core::file_calls
