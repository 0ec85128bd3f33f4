#include "core/fatal_stop.h"

#include <array>
#include <climits>

#include <windows.h>

namespace zorvane::core {

namespace {

// The texts in UTF-16 for the wide call, which shows Chinese whatever code
// page the user has set. On the stack: the heap may have nothing left.
// Whatever does not fit is cut off.
template <std::size_t size>
const wchar_t* to_wide(const std::string& gbk, std::array<wchar_t, size>& wide) {
    constexpr UINT program_code_page = 936;
    const int length =
        gbk.size() < size ? static_cast<int>(gbk.size()) : static_cast<int>(size - 1);
    const int written = MultiByteToWideChar(program_code_page, 0, gbk.data(), length, wide.data(),
                                            static_cast<int>(size - 1));
    wide[written > 0 ? static_cast<std::size_t>(written) : 0] = L'\0';
    return wide.data();
}

} // namespace

void show_system_error_box(const std::string& caption, const std::string& message) {
    std::array<wchar_t, 64> wide_caption{};
    std::array<wchar_t, 512> wide_message{};
    MessageBoxW(nullptr, to_wide(message, wide_message), to_wide(caption, wide_caption),
                MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

} // namespace zorvane::core
