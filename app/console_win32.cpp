#include "app/console.h"
#include "core/encoding.h"

#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace zorvane::app {

namespace {

// Writes to a console as characters, to a file or pipe as UTF-8 bytes.
bool write_to(HANDLE handle, std::string_view text) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring characters = core::utf8_to_wide(text);
        return WriteConsoleW(handle, characters.data(), static_cast<DWORD>(characters.size()),
                             &written, nullptr) != 0;
    }
    return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
}

} // namespace

void tell_user(std::string_view text, Channel channel) {
    const DWORD which = channel == Channel::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    // Output redirected by whoever started us comes as a handle already.
    if (write_to(GetStdHandle(which), text)) {
        return;
    }
    // A GUI program has no console of its own: borrow the one of the shell
    // that started it, if any.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        const bool written = write_to(console, text);
        if (console != INVALID_HANDLE_VALUE) {
            CloseHandle(console);
        }
        FreeConsole();
        if (written) {
            return;
        }
    }
    MessageBoxW(nullptr, core::utf8_to_wide(text).c_str(), L"Zorvane",
                static_cast<UINT>(
                    MB_OK | (channel == Channel::output ? MB_ICONINFORMATION : MB_ICONERROR)));
}

} // namespace zorvane::app
