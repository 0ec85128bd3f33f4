#pragma once

// The Win32 layer's short names for the conversions of core/encoding.h, where
// the program's GBK texts meet the wide-character calls of Windows, whatever
// the system's display language.

#include "core/encoding.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace zorvane::ui::win32 {

inline std::wstring to_wide(std::string_view gbk) {
    return core::gbk_to_wide(gbk);
}

// A control's text ends at its first zero, as every text of the program does.
inline std::string from_wide(std::wstring_view wide) {
    return core::wide_to_gbk(wide.substr(0, wide.find(L'\0')));
}

// Converts into a fixed buffer without touching the heap (for the fatal
// stop's box); the result is cut to whole characters that fit and always ends
// with a zero.
inline void to_wide_into(std::string_view gbk, wchar_t* buffer, std::size_t capacity) {
    core::gbk_to_wide_into(gbk, std::span(buffer, capacity));
}

} // namespace zorvane::ui::win32
