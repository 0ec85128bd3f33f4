#pragma once

// What both systems' conversions do with bytes that do not convert, so that
// a text gives the same result on either.

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvane::core::encoding_rules {

inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD"; // U+FFFD in UTF-8
inline constexpr std::string_view missing_in_gbk = "?";

// Appends U+FFFD for the GBK bytes at the start of rest that do not decode and
// returns how many bytes (at least one) it stands for: a lead byte with a
// byte of trail shape after it is one character, even when the table has
// nothing for it; any other byte stands alone, so an ASCII byte after a
// stray lead byte survives.
std::size_t replace_gbk_bytes(std::string_view rest, std::string& output);

// The length of the longest start of rest that could begin a well-formed
// UTF-8 sequence (at least one byte): a whole character, or the bytes of a
// broken one that are replaced together.
std::size_t utf8_sequence_length(std::string_view rest);

// Appends "?" for the UTF-8 character (or broken sequence) at the start of
// rest, which GBK cannot hold, and returns its length.
std::size_t replace_utf8_bytes(std::string_view rest, std::string& output);

} // namespace zorvane::core::encoding_rules
