#include "core/encoding_rules.h"

namespace zorvane::core::encoding_rules {

namespace {

unsigned byte_at(std::string_view text, std::size_t index) {
    return static_cast<unsigned char>(text[index]);
}

} // namespace

std::size_t replace_gbk_bytes(std::string_view rest, std::string& output) {
    output += replacement_character;
    const unsigned lead = byte_at(rest, 0);
    if (rest.size() >= 2 && lead >= 0x81 && lead <= 0xFE) {
        const unsigned trail = byte_at(rest, 1);
        if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) {
            return 2;
        }
    }
    return 1;
}

std::size_t utf8_sequence_length(std::string_view rest) {
    const unsigned lead = byte_at(rest, 0);
    std::size_t continuations = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    }
    std::size_t length = 1;
    while (length <= continuations && length < rest.size()) {
        const unsigned next = byte_at(rest, length);
        const bool fits = length == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        if (!fits) {
            break;
        }
        ++length;
    }
    return length;
}

std::size_t replace_utf8_bytes(std::string_view rest, std::string& output) {
    output += missing_in_gbk;
    return utf8_sequence_length(rest);
}

} // namespace zorvane::core::encoding_rules
