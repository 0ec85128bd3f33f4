// Fuzzes the conversions between GBK and UTF-8 and the mapping of the logic's
// GBK paths to file names: whatever the bytes, the UTF-8 that comes out is
// valid, a second round changes nothing more, and a file name has one kind
// of separator, never doubled. The wide form gives what UTF-8 gives, and
// the conversion into a fixed buffer gives its start.

#include "core/encoding.h"
#include "core/local_file_system.h"
#include "support/fuzz_support.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

using namespace zorvane::core;
using zorvane::test::ExactBytes;

// True for well-formed UTF-8: no stray or missing continuation bytes, no
// over-long forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (at + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[at + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        at += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const bool as_utf8 = provider.ConsumeBool();
    const ExactBytes bytes(provider.ConsumeRemainingBytesAsString());

    if (as_utf8) {
        const std::string gbk = utf8_to_gbk(bytes.view());
        const std::string back = gbk_to_utf8(gbk);
        FUZZ_CHECK(valid_utf8(back));
        // What came through once comes through unchanged.
        FUZZ_CHECK(utf8_to_gbk(back) == gbk);
        FUZZ_CHECK(wide_to_gbk(utf8_to_wide(bytes.view())) == gbk);
        if (valid_utf8(bytes.view()) && back == std::string(bytes.view())) {
            FUZZ_CHECK(gbk_to_utf8(utf8_to_gbk(back)) == back);
        }
    } else {
        const std::string utf8 = gbk_to_utf8(bytes.view());
        FUZZ_CHECK(valid_utf8(utf8));
        FUZZ_CHECK(gbk_to_utf8(utf8_to_gbk(utf8)) == utf8 ||
                   utf8.find("\xEF\xBF\xBD") != std::string::npos);

        const std::wstring wide = gbk_to_wide(bytes.view());
        FUZZ_CHECK(wide == utf8_to_wide(utf8));
        FUZZ_CHECK(wide_to_gbk(wide) == utf8_to_gbk(utf8));
        // GBK holds no character beyond the first 65536: one unit each.
        wchar_t start[8];
        const std::size_t written = gbk_to_wide_into(bytes.view(), start);
        FUZZ_CHECK(written == std::min(wide.size(), std::size(start) - 1));
        FUZZ_CHECK(wide.compare(0, written, start, written) == 0 && start[written] == L'\0');

        // The same bytes as a path of the logic.
        const std::string name = LocalFileSystem::native_path(bytes.view()).string();
        FUZZ_CHECK(valid_utf8(name));
        FUZZ_CHECK(name.find('\\') == std::string::npos);
        // Runs of separators fold into one, but for the leading pair of a
        // network share ("\\server\share").
        FUZZ_CHECK(name.find("//", 1) == std::string::npos);
    }
    return 0;
}
