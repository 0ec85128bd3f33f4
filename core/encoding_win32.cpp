#include "core/encoding.h"
#include "core/encoding_rules.h"

#include <climits>
#include <cstddef>

#include <windows.h>

namespace zorvane::core {

namespace {

using encoding_rules::replace_gbk_bytes;
using encoding_rules::replace_utf8_bytes;
using encoding_rules::utf8_sequence_length;

// The program's texts are in the ANSI code page of a Chinese Windows, 936,
// named explicitly: the code page the user has set may be another.
constexpr UINT program_code_page = 936;

// The Windows calls count in int; longer texts go piece by piece in the slow
// path below, one character a call.
bool fits_in_int(std::size_t size) {
    return size <= static_cast<std::size_t>(INT_MAX) / 2;
}

// bytes in code_page as UTF-16; false when any of them does not decode.
bool to_wide(UINT code_page, std::string_view bytes, std::wstring& wide) {
    wide.clear();
    if (bytes.empty()) {
        return true;
    }
    if (!fits_in_int(bytes.size())) {
        return false;
    }
    const int size = static_cast<int>(bytes.size());
    const int length =
        MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) {
        return false;
    }
    wide.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(),
                               length) == length;
}

// Appends wide in code_page; false (with nothing appended) when a character
// has no exact counterpart there. No "best fit": a look-alike would change
// the text silently.
bool append_narrow(UINT code_page, std::wstring_view wide, std::string& output) {
    if (wide.empty()) {
        return true;
    }
    if (!fits_in_int(wide.size())) {
        return false;
    }
    const bool exact_only = code_page != CP_UTF8;
    const DWORD flags = exact_only ? WC_NO_BEST_FIT_CHARS : 0;
    const int size = static_cast<int>(wide.size());
    BOOL used_default = FALSE;
    BOOL* const used_default_out = exact_only ? &used_default : nullptr;
    const int length = WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr,
                                           used_default_out);
    if (length <= 0 || used_default) {
        return false;
    }
    const std::size_t at = output.size();
    output.resize(at + static_cast<std::size_t>(length));
    if (WideCharToMultiByte(code_page, flags, wide.data(), size, output.data() + at, length,
                            nullptr, used_default_out) != length ||
        used_default) {
        output.resize(at);
        return false;
    }
    return true;
}

// Converts the whole text in one go when it all converts; otherwise one
// character at a time, where on_error stands in for what does not.
template <typename CharacterLength, typename OnError>
std::string convert(std::string_view input, UINT from, UINT to, CharacterLength character_length,
                    OnError on_error) {
    std::string output;
    std::wstring wide;
    if (to_wide(from, input, wide) && append_narrow(to, wide, output)) {
        return output;
    }
    output.clear();
    output.reserve(input.size() + input.size() / 2);
    std::size_t at = 0;
    while (at < input.size()) {
        const std::string_view rest = input.substr(at);
        const std::string_view character = rest.substr(0, character_length(rest));
        if (to_wide(from, character, wide) && append_narrow(to, wide, output)) {
            at += character.size();
        } else {
            at += on_error(rest, output);
        }
    }
    return output;
}

// A lead byte with a byte after it is tried as one character; an ASCII byte
// after a lead byte is no trail, and code page 936 decodes such a pair as
// one broken character, so the ASCII byte is tried alone.
std::size_t gbk_character_length(std::string_view rest) {
    const auto lead = static_cast<unsigned char>(rest[0]);
    if (lead < 0x81 || lead > 0xFE || rest.size() < 2) {
        return 1;
    }
    const auto trail = static_cast<unsigned char>(rest[1]);
    return trail >= 0x40 && trail != 0x7F ? 2 : 1;
}

} // namespace

std::string gbk_to_utf8(std::string_view gbk) {
    return convert(gbk, program_code_page, CP_UTF8, gbk_character_length, replace_gbk_bytes);
}

std::string utf8_to_gbk(std::string_view utf8) {
    return convert(utf8, CP_UTF8, program_code_page, utf8_sequence_length, replace_utf8_bytes);
}

} // namespace zorvane::core
