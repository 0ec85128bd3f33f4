// The table of code page 936 through iconv.

#include "core/code_page_936.h"

#include <cstdint>

#include <iconv.h>

namespace zorvane::core::code_page_936 {

namespace {

// iconv's name for the Windows ANSI code page 936: GBK with the euro sign at
// 0x80 (glibc's "GBK" is the same table, GNU libiconv's lacks the euro). The
// compiler's -fexec-charset=GBK goes through glibc's table too, so literals
// and converted texts agree byte for byte.
constexpr const char* code_page = "CP936";
// Characters go to and from iconv as one code point, four bytes.
constexpr const char* code_points = "UTF-32LE";

// One iconv descriptor per direction and thread, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from)
        : descriptor_(iconv_open(to, from)) {}
    ~Converter() {
        if (is_open()) {
            iconv_close(descriptor_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of input into output; the bytes written, or 0 when any of
    // it does not convert or the output has no room. Without a table (iconv
    // knows no such code page) nothing converts.
    std::size_t convert(const char* input, std::size_t size, char* output, std::size_t room) {
        if (!is_open()) {
            return 0;
        }
        iconv(descriptor_, nullptr, nullptr, nullptr, nullptr); // initial state
        char* in = const_cast<char*>(input);
        std::size_t in_left = size;
        char* out = output;
        std::size_t out_left = room;
        if (iconv(descriptor_, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1) ||
            in_left != 0) {
            return 0;
        }
        return room - out_left;
    }

private:
    bool is_open() const {
        return descriptor_ != reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
    }

    iconv_t descriptor_;
};

} // namespace

std::optional<char32_t> decode(std::string_view character) {
    thread_local Converter converter(code_points, code_page);
    unsigned char unit[4];
    if (converter.convert(character.data(), character.size(), reinterpret_cast<char*>(unit),
                          sizeof unit) != sizeof unit) {
        return std::nullopt;
    }
    return static_cast<char32_t>(unit[0]) | static_cast<char32_t>(unit[1]) << 8 |
           static_cast<char32_t>(unit[2]) << 16 | static_cast<char32_t>(unit[3]) << 24;
}

std::size_t encode(char32_t code_point, std::span<char, 2> bytes) {
    thread_local Converter converter(code_page, code_points);
    const char unit[4] = {
        static_cast<char>(code_point & 0xFF), static_cast<char>(code_point >> 8 & 0xFF),
        static_cast<char>(code_point >> 16 & 0xFF), static_cast<char>(code_point >> 24 & 0xFF)};
    return converter.convert(unit, sizeof unit, bytes.data(), bytes.size());
}

} // namespace zorvane::core::code_page_936
