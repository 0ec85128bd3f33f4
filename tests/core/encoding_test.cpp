#include "core/encoding.h"
#include "system_helpers.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

// This program's allocations are counted, to show the conversion for the fatal
// stop's box makes none. Memory comes from malloc and goes back to free in
// every form the program uses, so the sanitizers see matching pairs.
namespace {
std::atomic<std::size_t> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

namespace zorvane::core {
namespace {

using namespace std::string_view_literals;

// Narrow literals in this file are GBK; u8 literals are UTF-8.
std::string utf8(std::u8string_view text) {
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(GbkToUtf8, ConvertsTextsAndReplacesWhatDoesNotDecode) {
    const std::string fffd = utf8(u8"\uFFFD");
    const Case cases[] = {
        {"empty", "", ""},
        {"ascii", "sh600000,12.5", "sh600000,12.5"},
        {"chinese", "保存成功！", utf8(u8"保存成功！")},
        {"folder name", "Zorvane配置文件", utf8(u8"Zorvane配置文件")},
        {"euro is 0x80 in code page 936", "\x80", utf8(u8"€")},
        {"trail byte 0x5C", "\x81\x5C", utf8(u8"乗")},
        {"zero byte passes", std::string("a\0b"sv), std::string("a\0b"sv)},
        {"lone lead byte at the end", "ab\xC5", "ab" + fffd},
        {"lead byte alone", "\xC5", fffd},
        {"ascii trail survives", "\x81 x", fffd + " x"},
        {"0x7F is no trail", "\xC5\x7F", fffd + "\x7F"},
        {"0xFF leads nothing",
         "\xFF"
         "a",
         fffd + "a"},
        {"text goes on after a bad byte", "\xFF保存", fffd + utf8(u8"保存")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gbk_to_utf8(row.input), row.expected);
    }
}

TEST(Utf8ToGbk, ConvertsTextsAndMarksWhatGbkLacks) {
    const Case cases[] = {
        {"empty", "", ""},
        {"ascii", "sz000001", "sz000001"},
        {"chinese", utf8(u8"保存成功！"), "保存成功！"},
        {"euro", utf8(u8"€"), "\x80"},
        {"emoji", utf8(u8"a😀b"), "a?b"},
        {"hangul", utf8(u8"한"), "?"},
        {"no look-alike for a superscript two", utf8(u8"x²"), "x?"},
        {"zero byte passes", std::string("a\0b"sv), std::string("a\0b"sv)},
        {"stray continuation byte", "a\x80z", "a?z"},
        {"cut character at the end", "a\xE4\xB8", "a?"},
        {"cut character before ascii", "\xE4\xB8z", "?z"},
        {"overlong slash", "\xC0\xAF", "??"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"text goes on after a bad byte", "\xFF" + utf8(u8"文件"), "?文件"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(utf8_to_gbk(row.input), row.expected);
    }
}

// The pair A2 A0 has no character in glibc's GBK table, but Windows' code
// page 936 gives it one of the private use area (as it does every pair of
// the user-defined areas). Either way nothing is lost silently: on Linux the
// pair shows as one U+FFFD and the text goes on; on Windows it goes to the
// screen and comes back as the same two bytes.
TEST(Encoding, UnassignedPairFollowsTheSystemsTable) {
    const std::string private_use = utf8(u8"\uE585");
    if (test::running_on_windows()) {
        EXPECT_EQ(gbk_to_utf8("\xA2\xA0"
                              "a"),
                  private_use + "a");
        EXPECT_EQ(utf8_to_gbk(private_use), "\xA2\xA0");
    } else {
        EXPECT_EQ(gbk_to_utf8("\xA2\xA0"
                              "a"),
                  utf8(u8"\uFFFD") + "a");
        EXPECT_EQ(utf8_to_gbk(private_use), "?");
    }
}

// Long texts are converted in pieces; nothing is lost or shifted at their seams.
TEST(Encoding, LongTextsConvertWhole) {
    std::string gbk;
    std::string expected;
    std::string back; // U+FFFD is not in GBK either
    for (int i = 0; i < 3000; ++i) {
        gbk += i == 1500 ? "\xFF" : "保a";
        expected += i == 1500 ? utf8(u8"\uFFFD") : utf8(u8"保a");
        back += i == 1500 ? "?" : "保a";
    }
    const std::string unicode = gbk_to_utf8(gbk);
    EXPECT_EQ(unicode, expected);
    EXPECT_EQ(utf8_to_gbk(unicode), back);
}

// Every two-byte character the code page knows comes back as the same bytes,
// so a text that goes to the screen and back is unchanged.
TEST(Encoding, EveryGbkCharacterSurvivesTheRoundTrip) {
    int characters = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) {
                continue;
            }
            const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string unicode = gbk_to_utf8(gbk);
            if (unicode == utf8(u8"\uFFFD")) {
                continue;
            }
            ++characters;
            ASSERT_EQ(utf8_to_gbk(unicode), gbk) << std::hex << lead << ' ' << trail;
            // The wide form, which the Windows screen takes, is the same character.
            const std::wstring wide = gbk_to_wide(gbk);
            ASSERT_EQ(wide, utf8_to_wide(unicode)) << std::hex << lead << ' ' << trail;
            ASSERT_EQ(wide_to_gbk(wide), gbk) << std::hex << lead << ' ' << trail;
        }
    }
    // GBK holds 21886 characters and symbols.
    EXPECT_GT(characters, 21000);
}

// The wide texts (UTF-16 on Windows, UTF-32 elsewhere) follow the same rule
// as UTF-8: a character beyond the first 65536 is a surrogate pair on
// Windows and one unit elsewhere, a lone surrogate is no character.
TEST(WideTexts, FollowTheRuleOfTheOtherForms) {
    const struct {
        const char* name;
        std::string gbk;
        std::wstring wide;
    } from_gbk[] = {
        {"chinese", "Zorvane配置文件", L"Zorvane配置文件"},
        {"euro", "\x80", L"€"},
        {"zero byte passes", std::string("a\0b"sv), std::wstring(L"a\0b"sv)},
        {"lone lead byte at the end", "ab\xC5", L"ab\uFFFD"},
        {"ascii trail survives", "\x81 x", L"\uFFFD x"},
        {"text goes on after a bad byte", "\xFF保存", L"\uFFFD保存"},
    };
    for (const auto& row : from_gbk) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gbk_to_wide(row.gbk), row.wide);
    }

    const struct {
        const char* name;
        std::wstring wide;
        std::string gbk;
    } to_gbk[] = {
        {"chinese", L"保存成功！", "保存成功！"},
        {"emoji is one character", L"a😀b", "a?b"},
        {"hangul", L"한", "?"},
        {"no look-alike for a superscript two", L"x²", "x?"},
        {"zero passes", std::wstring(L"a\0b"sv), std::string("a\0b"sv)},
        {"lone lead surrogate", std::wstring(L"a") + wchar_t(0xD800) + L"b", "a?b"},
        {"lone trail surrogate", std::wstring(L"a") + wchar_t(0xDC00) + L"b", "a?b"},
        {"lead surrogate at the end", std::wstring(L"a") + wchar_t(0xDBFF), "a?"},
    };
    for (const auto& row : to_gbk) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(wide_to_gbk(row.wide), row.gbk);
    }

    const struct {
        const char* name;
        std::string utf8;
        std::wstring wide;
    } from_utf8[] = {
        {"chinese", utf8(u8"Zorvane配置文件"), L"Zorvane配置文件"},
        {"emoji", utf8(u8"😀"), L"😀"},
        {"cut character before ascii", "\xE4\xB8z", L"\uFFFDz"},
        {"overlong slash", "\xC0\xAF", L"\uFFFD\uFFFD"},
    };
    for (const auto& row : from_utf8) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(utf8_to_wide(row.utf8), row.wide);
    }
}

// The fatal stop's box converts its texts when memory has run out: into the
// caller's buffer, whole characters only, always closed by a zero, and
// without a single allocation.
TEST(GbkToWideInto, FillsTheBufferWithWholeCharactersAndNoAllocation) {
    const std::string message = "运行时出错!\xFF";
    const struct {
        const char* name;
        std::size_t capacity;
        std::wstring expected;
    } rows[] = {
        {"room for all", 16, L"运行时出错!\uFFFD"},
        {"room for all and the zero, exactly", 8, L"运行时出错!\uFFFD"},
        {"one character short", 7, L"运行时出错!"},
        {"room for the zero only", 1, L""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        wchar_t buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), L'#');
        const std::size_t before = allocations;
        const std::size_t written = gbk_to_wide_into(message, std::span(buffer, row.capacity));
        EXPECT_EQ(allocations - before, 0u);
        EXPECT_EQ(written, row.expected.size());
        EXPECT_EQ(std::wstring(buffer), row.expected);
        if (row.capacity < std::size(buffer)) {
            EXPECT_EQ(buffer[row.capacity], L'#') << "written beyond the buffer given";
        }
    }
    wchar_t untouched = L'#';
    EXPECT_EQ(gbk_to_wide_into(message, std::span(&untouched, 0)), 0u);
    EXPECT_EQ(untouched, L'#');
}

} // namespace
} // namespace zorvane::core
