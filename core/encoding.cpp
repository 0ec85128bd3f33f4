#include "core/encoding.h"

#include "core/code_page_936.h"

#include <optional>
#include <type_traits>

namespace zorvane::core {

namespace {

constexpr char32_t replacement_character = 0xFFFD;
constexpr char32_t missing_in_gbk = '?';

// One character read from the start of a text: how many units it takes, and
// the character, or nothing when those units do not decode.
struct Character {
    std::size_t length;
    std::optional<char32_t> code_point;
};

template <typename Unit>
char32_t unit_at(std::basic_string_view<Unit> text, std::size_t index) {
    using Unsigned = std::make_unsigned_t<Unit>;
    return static_cast<Unsigned>(text[index]);
}

bool is_scalar_value(char32_t code_point) {
    return code_point <= 0x10FFFF && (code_point < 0xD800 || code_point > 0xDFFF);
}

// A lead byte with a byte of trail shape after it is one character, even
// when the table has nothing for it; any other byte stands alone, so an ASCII
// byte after a stray lead byte survives.
Character read_gbk(std::string_view rest) {
    const char32_t lead = unit_at(rest, 0);
    if (lead < 0x80) {
        return {1, lead};
    }
    std::size_t length = 1;
    if (lead >= 0x81 && lead <= 0xFE && rest.size() >= 2) {
        const char32_t trail = unit_at(rest, 1);
        if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) {
            length = 2;
        }
    }
    return {length, code_page_936::decode(rest.substr(0, length))};
}

// A broken sequence is as long as the longest start of a well-formed one
// (at least one byte): those bytes are replaced together.
Character read_utf8(std::string_view rest) {
    const char32_t lead = unit_at(rest, 0);
    if (lead < 0x80) {
        return {1, lead};
    }
    std::size_t continuations = 0;
    char32_t code_point = 0;
    char32_t low = 0x80;
    char32_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        code_point = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        code_point = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    }
    std::size_t length = 1;
    while (length <= continuations && length < rest.size()) {
        const char32_t next = unit_at(rest, length);
        const bool fits = length == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        if (!fits) {
            break;
        }
        code_point = code_point << 6 | (next & 0x3F);
        ++length;
    }
    if (continuations == 0 || length != continuations + 1) {
        return {length, std::nullopt};
    }
    return {length, code_point};
}

// UTF-16 on Windows: a surrogate pair is one character, a lone surrogate
// does not decode. UTF-32 elsewhere: one unit, one character.
Character read_wide(std::wstring_view rest) {
    const char32_t unit = unit_at(rest, 0);
    if (sizeof(wchar_t) == 2 && unit >= 0xD800 && unit <= 0xDBFF && rest.size() >= 2) {
        const char32_t trail = unit_at(rest, 1);
        if (trail >= 0xDC00 && trail <= 0xDFFF) {
            return {2, 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00)};
        }
    }
    if (!is_scalar_value(unit)) {
        return {1, std::nullopt};
    }
    return {1, unit};
}

// The units of one character in the form written.
template <typename Unit>
struct Encoded {
    Unit units[4] = {};
    std::size_t size = 0;

    void push(char32_t unit) { units[size++] = static_cast<Unit>(unit); }
};

Encoded<char> as_gbk(std::optional<char32_t> code_point) {
    Encoded<char> encoded;
    if (code_point && *code_point < 0x80) {
        encoded.push(*code_point);
        return encoded;
    }
    if (code_point) {
        encoded.size = code_page_936::encode(*code_point, std::span(encoded.units).first<2>());
    }
    if (encoded.size == 0) {
        encoded.push(missing_in_gbk);
    }
    return encoded;
}

Encoded<char> as_utf8(std::optional<char32_t> code_point) {
    const char32_t character = code_point.value_or(replacement_character);
    Encoded<char> encoded;
    if (character < 0x80) {
        encoded.push(character);
    } else if (character < 0x800) {
        encoded.push(0xC0 | character >> 6);
        encoded.push(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        encoded.push(0xE0 | character >> 12);
        encoded.push(0x80 | (character >> 6 & 0x3F));
        encoded.push(0x80 | (character & 0x3F));
    } else {
        encoded.push(0xF0 | character >> 18);
        encoded.push(0x80 | (character >> 12 & 0x3F));
        encoded.push(0x80 | (character >> 6 & 0x3F));
        encoded.push(0x80 | (character & 0x3F));
    }
    return encoded;
}

Encoded<wchar_t> as_wide(std::optional<char32_t> code_point) {
    const char32_t character = code_point.value_or(replacement_character);
    Encoded<wchar_t> encoded;
    if (sizeof(wchar_t) == 2 && character >= 0x10000) {
        encoded.push(0xD800 + ((character - 0x10000) >> 10));
        encoded.push(0xDC00 + ((character - 0x10000) & 0x3FF));
    } else {
        encoded.push(character);
    }
    return encoded;
}

// Reads input one character at a time and hands each, written in the form
// of the output, to take, until the input ends or take gives false.
template <typename Unit, typename Read, typename Write, typename Take>
void convert_each(std::basic_string_view<Unit> input, Read read, Write write, Take take) {
    std::size_t at = 0;
    while (at < input.size()) {
        const Character character = read(input.substr(at));
        if (!take(write(character.code_point))) {
            return;
        }
        at += character.length;
    }
}

template <typename Output, typename Unit, typename Read, typename Write>
Output convert(std::basic_string_view<Unit> input, Read read, Write write) {
    Output output;
    output.reserve(input.size());
    convert_each(input, read, write, [&output](const auto& encoded) {
        output.append(encoded.units, encoded.size);
        return true;
    });
    return output;
}

} // namespace

std::string gbk_to_utf8(std::string_view gbk) {
    return convert<std::string>(gbk, read_gbk, as_utf8);
}

std::string utf8_to_gbk(std::string_view utf8) {
    return convert<std::string>(utf8, read_utf8, as_gbk);
}

std::wstring gbk_to_wide(std::string_view gbk) {
    return convert<std::wstring>(gbk, read_gbk, as_wide);
}

std::string wide_to_gbk(std::wstring_view wide) {
    return convert<std::string>(wide, read_wide, as_gbk);
}

std::wstring utf8_to_wide(std::string_view utf8) {
    return convert<std::wstring>(utf8, read_utf8, as_wide);
}

std::size_t gbk_to_wide_into(std::string_view gbk, std::span<wchar_t> buffer) {
    if (buffer.empty()) {
        return 0;
    }
    std::size_t written = 0;
    convert_each(gbk, read_gbk, as_wide, [&](const Encoded<wchar_t>& encoded) {
        if (written + encoded.size >= buffer.size()) {
            return false; // the closing zero needs its place
        }
        for (std::size_t unit = 0; unit < encoded.size; ++unit) {
            buffer[written++] = encoded.units[unit];
        }
        return true;
    });
    buffer[written] = L'\0';
    return written;
}

} // namespace zorvane::core
