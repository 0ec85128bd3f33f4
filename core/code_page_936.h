#pragma once

// What each system supplies to the conversions of core/encoding.h: its table
// of code page 936, one character at a time (encoding_posix.cpp,
// encoding_win32.cpp). What a character is and what stands in for one that
// does not convert is decided once, in encoding.cpp.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace zorvane::core::code_page_936 {

// The character that the bytes of one character (a single byte, or a lead
// and a trail byte) stand for; nothing when the table has none for them.
std::optional<char32_t> decode(std::string_view character);

// Writes the code page's own bytes for code_point and returns how many (1 or
// 2); 0 when the code page lacks the character. Never a look-alike.
std::size_t encode(char32_t code_point, std::span<char, 2> bytes);

} // namespace zorvane::core::code_page_936
