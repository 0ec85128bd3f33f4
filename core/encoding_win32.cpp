// The table of code page 936 through the system's own conversion calls.

#include "core/code_page_936.h"

#include <windows.h>

namespace zorvane::core::code_page_936 {

namespace {

// Named explicitly: the code page the user has set may be another.
constexpr UINT program_code_page = 936;

} // namespace

std::optional<char32_t> decode(std::string_view character) {
    wchar_t wide[2];
    const int length =
        MultiByteToWideChar(program_code_page, MB_ERR_INVALID_CHARS, character.data(),
                            static_cast<int>(character.size()), wide, 2);
    if (length != 1) {
        return std::nullopt;
    }
    return static_cast<char32_t>(wide[0]);
}

std::size_t encode(char32_t code_point, std::span<char, 2> bytes) {
    // The code page holds no character beyond the first 65536.
    if (code_point > 0xFFFF) {
        return 0;
    }
    const auto wide = static_cast<wchar_t>(code_point);
    // No "best fit": a look-alike would change the text silently.
    BOOL used_default = FALSE;
    const int length =
        WideCharToMultiByte(program_code_page, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes.data(),
                            static_cast<int>(bytes.size()), nullptr, &used_default);
    return length > 0 && !used_default ? static_cast<std::size_t>(length) : 0;
}

} // namespace zorvane::core::code_page_936
