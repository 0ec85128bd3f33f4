#pragma once

// The edge where the program's GBK texts meet the wide-character calls of
// Windows. The conversion names code page 936 itself, so Chinese comes out
// right whatever the system's display language. Bytes that do not decode
// show as U+FFFD instead of vanishing.

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvane::ui::win32 {

std::wstring to_wide(std::string_view gbk);
std::string from_wide(std::wstring_view wide);

// Converts into a fixed buffer without touching the heap (for the fatal
// stop's box); the result is cut to fit and always ends with a zero.
void to_wide_into(std::string_view gbk, wchar_t* buffer, std::size_t capacity);

} // namespace zorvane::ui::win32
