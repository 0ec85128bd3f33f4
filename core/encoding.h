#pragma once

// Conversion between the program's GBK texts (code page 936) and Unicode, used
// only at the edges: the screen, file names, the terminal.
//
// One rule for what does not convert, the same in every direction and on
// every system: bytes that do not decode become U+FFFD, one for each
// character's worth of bytes; a character that GBK lacks becomes "?". Nothing
// is dropped, and no look-alike ever stands in for a character. Zero bytes
// pass like any other character.
//
// Wide texts are the system's wchar_t: UTF-16 on Windows, where the wide calls
// of the system take them; UTF-32 elsewhere.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace zorvane::core {

std::string gbk_to_utf8(std::string_view gbk);
std::string utf8_to_gbk(std::string_view utf8);

std::wstring gbk_to_wide(std::string_view gbk);
std::string wide_to_gbk(std::wstring_view wide);
std::wstring utf8_to_wide(std::string_view utf8);

// gbk_to_wide into the caller's buffer, without touching the heap (the error
// box of the fatal stop runs when memory has run out): whole characters as
// long as they fit, then a closing zero. Returns the characters written, the
// zero aside; an empty buffer is left alone.
std::size_t gbk_to_wide_into(std::string_view gbk, std::span<wchar_t> buffer);

} // namespace zorvane::core
