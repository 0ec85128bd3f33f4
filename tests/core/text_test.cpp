/*
 * Tests the GBK-aware text helpers in core/text.h, which cut, search, change case, trim, replace
 * and split text by bytes while stepping over two-byte characters as units. A byte that follows a
 * lead byte is never matched on its own. The file also tests number parsing, rounding and
 * formatting, and byte buffers that keep their zero bytes. Most tests are tables run under
 * SCOPED_TRACE, so a failing row names itself. The PieceSplitter tests feed the same bytes cut in
 * every possible way and require exactly the items split_at gives for the whole text. Positions
 * count bytes from 1, and starts or counts at or below zero are clamped or give empty results as
 * each table shows.
 */
#include "core/text.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zorvane::core {
namespace {

// Two GBK characters used throughout: 0xB0 0xA1 and 0xB0 0xA2.
constexpr std::string_view two_chars = "\xB0\xA1\xB0\xA2";
// The two-byte full-width space, which trim_spaces, strip_all_spaces, fold_full_width and
// parse_integer treat as a single space character.
constexpr std::string_view wide_space = "\xA1\xA1";

// Checks the compiler's narrow execution character set: unless source literals come out as GBK
// bytes, every test that writes Chinese text directly would compare different bytes from the hex
// rows.
TEST(GbkLiterals, NarrowLiteralsAreGbkBytes) {
    // The whole program relies on this: the texts it shows and stores are GBK.
    EXPECT_EQ(std::string_view("保"), "\xB1\xA3");
    EXPECT_EQ(std::string_view("保存成功！"), "\xB1\xA3\xB4\xE6\xB3\xC9\xB9\xA6\xA3\xA1");
}

// One table row: got is computed while the table is built, so a throwing call fails the whole
// table rather than one row.
struct TextCase {
    const char* name;
    Text got;
    Text want;
};

// Checks every row and tags each failure with the row's name; an empty table checks nothing.
void check_texts(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
}

// Counts are bytes, not characters: text_head(two_chars, 1) keeps the lone lead byte 0xB0, and
// tail 3 starts on a trail byte. Counts at or below zero give empty results, and counts past the
// end stop at the end. text_slice from position 0 gives empty rather than clamping to 1, unlike
// buffer_slice further down.
TEST(CutByCount, EveryBoundary) {
    check_texts({
        {"head within", text_head("abc", 2), "ab"},
        {"head whole", text_head("abc", 3), "abc"},
        {"head beyond", text_head("abc", 5), "abc"},
        {"head zero", text_head("abc", 0), ""},
        {"head negative", text_head("abc", -1), ""},
        {"head cuts a character", text_head(two_chars, 1), "\xB0"},
        {"tail within", text_tail("abc", 2), "bc"},
        {"tail beyond", text_tail("abc", 9), "abc"},
        {"tail zero", text_tail("abc", 0), ""},
        {"tail negative", text_tail("abc", -3), ""},
        {"tail cuts a character", text_tail(two_chars, 3), "\xA1\xB0\xA2"},
        {"slice middle", text_slice("abcdef", 3, 2), "cd"},
        {"slice runs past end", text_slice("abc", 2, 10), "bc"},
        {"slice from first", text_slice("abc", 1, 1), "a"},
        {"slice from last", text_slice("abc", 3, 5), "c"},
        {"slice from 0", text_slice("abc", 0, 2), ""},
        {"slice from past end", text_slice("abc", 4, 2), ""},
        {"slice count 0", text_slice("abc", 1, 0), ""},
        {"slice count negative", text_slice("abc", 1, -2), ""},
        {"slice of empty", text_slice("", 1, 1), ""},
        {"slice cuts a character", text_slice(two_chars, 2, 2), "\xA1\xB0"},
    });
}

// char_of makes one byte for 1 to 255 and the empty text for anything else, 0 and 256 included, so
// it never puts a zero byte into a Text.
TEST(SmallTexts, BuildAndCompare) {
    check_texts({
        {"char_of A", char_of(65), "A"},
        {"char_of high byte", char_of(0xB0), "\xB0"},
        {"char_of 0 is empty", char_of(0), ""},
        {"char_of out of range", char_of(256), ""},
        {"space_run 3", space_run(3), "   "},
        {"space_run 0", space_run(0), ""},
        {"space_run negative", space_run(-2), ""},
        {"join", join_texts({"a", "", "bc", two_chars}), "abc\xB0\xA1\xB0\xA2"},
        {"join nothing", join_texts({}), ""},
    });
    // text_len counts bytes, so two GBK characters measure 4.
    EXPECT_EQ(text_len(two_chars), 4);
    EXPECT_EQ(text_len(""), 0);
    EXPECT_EQ(compare_texts("", ""), 0);
    EXPECT_EQ(compare_texts("abc", "abc"), 0);
    EXPECT_LT(compare_texts("ab", "abc"), 0);
    EXPECT_GT(compare_texts("abc", "ab"), 0);
    // Bytes compare by value, so "A" (0x41) sorts before "a" (0x61).
    EXPECT_LT(compare_texts("A", "a"), 0);
    // Bytes compare unsigned: a lead byte sorts after every ASCII byte.
    EXPECT_GT(compare_texts("\xB0", "z"), 0);
    // bit_or ORs every value in the list: 1 | 4 | 0x100 = 0x105. The second row shows that the top
    // bit of the unsigned 32-bit result survives.
    EXPECT_EQ(bit_or({1, 4, 0x100}), 0x105U);
    EXPECT_EQ(bit_or({0x80000000U, 1}), 0x80000001U);
}

// Shared by both search tables: start is optional so that find_backward can be given no limit, and
// want is a 1-based byte position or -1 for no match.
struct FindCase {
    const char* name;
    std::string_view text;
    std::string_view sought;
    std::optional<int> start;
    bool ignore_case;
    int want;
};

// find_forward steps through the text a character at a time from start. A lead byte and the byte
// after it are passed over together, so in "\xB0zaz" the z at 2 is the trail of 0xB0 and the match
// is at 4. A start that lands on a trail byte begins stepping there, so "\xB0zz" from 2 matches at
// 2. Starts below 1, down to the lowest int, search the whole text. Case folding touches ASCII
// letters only: "[" and "{" differ by 0x20 yet stay unequal, as do 0xC1 and 0xE1.
TEST(FindForward, Table) {
    const FindCase cases[] = {
        {"first byte", "a=b;c", "=", 1, false, 2},
        {"from later start", "abcabc", "c", 4, false, 6},
        {"start at the match", "abcabc", "c", 3, false, 3},
        {"start past size", "abc", "c", 4, false, -1},
        {"start below 1 searches all", "abc", "a", -5, false, 1},
        {"lowest start searches all", "abc", "a", std::numeric_limits<int>::min(), false, 1},
        {"empty sought", "abc", "", 1, false, 1},
        {"empty sought in empty text", "", "", 1, false, -1},
        {"empty sought, nothing left to search", "abc", "", 4, false, -1},
        {"match at the very end", "abcd", "cd", 1, false, 3},
        {"sought longer than rest", "abc", "bcd", 1, false, -1},
        {"case matters", "Content-Type: x", "content-type", 1, false, -1},
        {"ignore case", "Content-Type: x", "content-type", 1, true, 1},
        {"ignore case folds only letters", "[", "{", 1, true, -1},
        {"no match on a trail byte", two_chars, "\xA1\xB0", 1, false, -1},
        {"match on a lead byte", two_chars, "\xB0\xA2", 1, false, 3},
        {"trail byte equal to ASCII is skipped", "\xB0zaz", "z", 1, false, 4},
        {"start on a trail byte steps from there", "\xB0zz", "z", 2, false, 2},
        {"lone lead byte at the end", "a\xB0", "\xB0", 1, false, 2},
        {"ignore case does not fold lead bytes", "\xC1", "\xE1", 1, true, -1},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // value_or(1) turns the absent start into a search from the first byte.
        EXPECT_EQ(find_forward(c.text, c.sought, c.start.value_or(1), c.ignore_case), c.want);
    }
}

// find_backward returns the last match lying wholly before position start. For "a.b.c" the dots
// are at 2 and 4, so a limit of 4 gives 2, and a limit of 2 or less gives -1. "cd" in "abcd" ends
// at byte 4, so it needs a limit of 5. No limit, or one beyond the end, searches the whole text.
// An empty sought gives 1 when any byte lies before the limit. Character stepping still runs from
// the front, so the z after 0xB0 is never found.
TEST(FindBackward, Table) {
    const FindCase cases[] = {
        {"whole text", "a.b.c", ".", std::nullopt, false, 4},
        {"from a found position finds the previous", "a.b.c", ".", 4, false, 2},
        {"from 2", "a.b.c", ".", 2, false, -1},
        {"from 1", "a.b.c", ".", 1, false, -1},
        {"from 0", "a.b.c", ".", 0, false, -1},
        {"from the lowest start", "a.b.c", ".", std::numeric_limits<int>::min(), false, -1},
        {"from beyond the end", "a.b.c", ".", 100, false, 4},
        {"match must lie wholly inside", "abcd", "cd", 4, false, -1},
        {"match ending at the limit", "abcd", "cd", 5, false, 3},
        {"empty sought", "abc", "", std::nullopt, false, 1},
        {"empty sought, limit 0", "abc", "", 1, false, -1},
        {"empty text", "", "a", std::nullopt, false, -1},
        {"ignore case", "xAbxaB", "ab", std::nullopt, true, 5},
        {"no match on a trail byte", two_chars, "\xA1\xB0", std::nullopt, false, -1},
        {"trail byte equal to ASCII is skipped", "z\xB0z", "z", std::nullopt, false, 1},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // start is passed as it stands, so nullopt means no limit here.
        EXPECT_EQ(find_backward(c.text, c.sought, c.start, c.ignore_case), c.want);
    }
}

// Only ASCII letters that stand as characters of their own change: in "a\xB0z\xB0" the z is the
// trail of the first 0xB0 and stays lower case.
TEST(ChangeTexts, CaseMapping) {
    check_texts({
        {"upper", ascii_upper("abZ9-"), "ABZ9-"},
        {"lower", ascii_lower("ABz9-"), "abz9-"},
        {"upper leaves trail letters", ascii_upper("a\xB0z\xB0"), "A\xB0z\xB0"},
        {"lower leaves trail letters", ascii_lower("\xB0ZZ"), "\xB0Zz"},
        {"upper keeps GBK", ascii_upper("保a"), "保A"},
    });
}

// trim_spaces removes runs mixing ASCII spaces and whole full-width spaces from both ends, but no
// tabs, CR or LF. A space or 0xA1 that is the trail of a lead byte belongs to that character. So
// "\xB0 " stays whole, and "\xB0\xA1\xA1" is one character plus a lone 0xA1, not a full-width
// space. strip_all_spaces removes the same spaces anywhere in the text.
TEST(ChangeTexts, TrimAndStrip) {
    check_texts({
        {"trim ASCII", trim_spaces("  ab c  "), "ab c"},
        {"trim full width", trim_spaces(join_texts({wide_space, "ab", wide_space})), "ab"},
        {"trim mixed runs", trim_spaces(join_texts({" ", wide_space, " x ", wide_space})), "x"},
        {"trim keeps CR LF", trim_spaces(" ab\r\n"), "ab\r\n"},
        {"trim keeps tabs", trim_spaces("\tab\t"), "\tab\t"},
        {"trim only spaces", trim_spaces(join_texts({" ", wide_space, " "})), ""},
        {"trim empty", trim_spaces(""), ""},
        {"trail byte 0x20 is no space", trim_spaces("\xB0 "), "\xB0 "},
        {"A1 A1 across characters is no space", trim_spaces("\xB0\xA1\xA1"), "\xB0\xA1\xA1"},
        {"lone A1 at end stays", trim_spaces("a\xA1"), "a\xA1"},
        {"strip all", strip_all_spaces(join_texts({" a b", wide_space, "c "})), "abc"},
        {"strip keeps trail 0x20", strip_all_spaces("\xB0 a "), "\xB0 a"},
        {"strip keeps A1 A1 across characters", strip_all_spaces("\xB0\xA1\xA1"), "\xB0\xA1\xA1"},
    });
}

// The arguments are text, sought, replacement (empty deletes), a 1-based start, a count (nullopt
// for all), and a sixth argument whose false value ignores ASCII case. Matches go left to right
// without overlap, and scanning resumes after the replaced span. So "aaa" with "aa" gives "ba",
// and "a" to "aa" in "ab" gives "aab", not an endless loop. Bytes before start are kept unchanged.
// An empty sought changes nothing. Trail bytes are skipped as in find_forward.
TEST(ChangeTexts, Replace) {
    check_texts({
        {"all", replace_text("a,b,c", ",", ";"), "a;b;c"},
        {"delete", replace_text("a,b,c", ","), "abc"},
        {"count", replace_text("a,b,c", ",", ";", 1, 1), "a;b,c"},
        {"count 0", replace_text("a,b,c", ",", ";", 1, 0), "a,b,c"},
        {"start skips bytes", replace_text("a,b,c", ",", ";", 3), "a,b;c"},
        {"start past size", replace_text("a,b", ",", ";", 4), "a,b"},
        {"lowest start replaces all",
         replace_text("a,b,c", ",", ";", std::numeric_limits<int>::min()), "a;b;c"},
        {"empty sought", replace_text("abc", "", "x"), "abc"},
        {"empty text", replace_text("", "a", "x"), ""},
        {"no overlap", replace_text("aaa", "aa", "b"), "ba"},
        {"replacement not searched again", replace_text("ab", "a", "aa"), "aab"},
        {"case sensitive", replace_text("Aa", "a", "x"), "Ax"},
        {"case insensitive", replace_text("Aa", "a", "x", 1, std::nullopt, false), "xx"},
        {"not on a trail byte", replace_text("\xB0zz", "z", "y"), "\xB0zy"},
        {"sought spanning characters", replace_text(two_chars, "\xA1\xB0", "x"), Text(two_chars)},
        {"lone lead byte at the end", replace_text("a\xB0", "\xB0", "x"), "ax"},
    });
}

// A separator closes an item without opening one, so "a,b," gives two items, "," gives one empty
// item and empty text gives none. A limit caps the item count, and 0 or less gives none. An empty
// separator leaves the text as one item. A separator byte taken as the trail of a lead byte does
// not split: "a\xB0," is one item because 0xB0 claims the comma.
TEST(SplitAt, Table) {
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view separator;
        std::optional<int> limit;
        TextArray want;
    };
    const Case cases[] = {
        {"two items", "a,b", ",", std::nullopt, {"a", "b"}},
        {"leading separator", ",a", ",", std::nullopt, {"", "a"}},
        {"empty item between", "a,,b", ",", std::nullopt, {"a", "", "b"}},
        {"trailing separator adds nothing", "a,b,", ",", std::nullopt, {"a", "b"}},
        {"lone separator", ",", ",", std::nullopt, {""}},
        {"two separators", ",,", ",", std::nullopt, {"", ""}},
        {"empty text", "", ",", std::nullopt, {}},
        {"limit drops the rest", "a,b,c", ",", 2, {"a", "b"}},
        {"limit above the count", "a,b,c", ",", 9, {"a", "b", "c"}},
        {"limit reached at the last separator", "a,b,", ",", 2, {"a", "b"}},
        {"limit 1 without separator", "abc", ",", 1, {"abc"}},
        {"limit 0", "a,b", ",", 0, {}},
        {"limit negative", "a,b", ",", -1, {}},
        {"empty separator", "a|b", "", std::nullopt, {"a|b"}},
        {"longer separator", "a||b||", "||", std::nullopt, {"a", "b"}},
        {"separator longer than text", "a", "||", std::nullopt, {"a"}},
        {"page file", "\r\n|1|2||", "|", std::nullopt, {"\r\n", "1", "2", ""}},
        {"no split on a trail byte", "\xB0,a", ",", std::nullopt, {"\xB0,a"}},
        {"GBK items", "保,存", ",", std::nullopt, {"保", "存"}},
        {"lone lead byte at the end", "a,\xB0", ",", std::nullopt, {"a", "\xB0"}},
        {"separator after a lone-looking lead byte", "a\xB0,", ",", std::nullopt, {"a\xB0,"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split_at(c.text, c.separator, c.limit), c.want);
    }
}

// The bytes handed to a PieceSplitter, cut into pieces at the given places.
TextArray split_in_pieces(std::string_view bytes, const std::vector<std::size_t>& cuts, int limit,
                          int unkept) {
    // The separator is '|', and limit and unkept are passed through as the table loops choose
    // them.
    PieceSplitter splitter('|', limit, unkept);
    std::size_t start = 0;
    // The cut offsets plus the full size are the ends of the pieces. Repeated offsets, or offsets
    // of 0 or the size, give zero-length pieces, which take must accept.
    std::vector<std::size_t> ends = cuts;
    ends.push_back(bytes.size());
    for (const std::size_t end : ends) {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        // take returns false once the splitter wants no more bytes, and the loop then stops
        // feeding, as a reader of a large file would.
        if (!splitter.take(std::span(data + start, end - start))) {
            break;
        }
        start = end;
    }
    return splitter.finish();
}

// For each text, limit and unkept count, the wanted items are what split_at gives for the text
// bytes_to_text makes of the bytes, with the first unkept items emptied. PieceSplitter must match
// them however the bytes arrive. So a lead byte in one piece with its trail in the next, and a
// zero byte anywhere, must behave as in the whole text.
TEST(PieceSplitter, GivesTheItemsOfSplitAtWhereverThePiecesAreCut) {
    const std::string_view texts[] = {
        "",
        "|",
        "\r\n|600000|1000||9.5|",
        "||||",
        "abc",
        "a|b|c|d|e",
        "\xB0|a|\xB0\xA1|b",              // a bar as the second byte of a character
        "a|\xB0",                         // a lone lead byte at the end
        "a\xB0|",                         // ... whose next byte is a bar
        "\x81\x81|\x81",                  // lead bytes in a row
        std::string_view("a|b\0|c|d", 8), // the text ends at the zero byte
        std::string_view("\xB0\0|a", 4),  // a lead byte before the zero byte
        std::string_view("\0|a|", 4),
        "\r\n|\xB1\xA3|\xB4\xE6|",
    };
    for (const std::string_view bytes : texts) {
        // bytes_to_text ends the text at the first zero byte, so "a|b\0|c|d" is expected to split
        // like "a|b".
        const std::string text = bytes_to_text(ByteBuffer(bytes.begin(), bytes.end()));
        for (const int limit : {1, 2, 3, 25}) {
            for (const int unkept : {0, 1}) {
                TextArray want = split_at(text, "|", limit);
                // Unkept items are expected as empty texts, not left out, so the item count stays
                // the one split_at gives.
                for (std::size_t k = 0; k < want.size() && k < std::size_t(unkept); ++k) {
                    want[k].clear();
                }
                // One piece, every cut into two pieces, and one byte at a time.
                std::vector<std::vector<std::size_t>> cuttings = {{}};
                std::vector<std::size_t> every_byte;
                for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
                    cuttings.push_back({cut});
                    every_byte.push_back(cut);
                }
                cuttings.push_back(every_byte);
                for (const auto& cuts : cuttings) {
                    SCOPED_TRACE(testing::Message()
                                 << "bytes \"" << testing::PrintToString(std::string(bytes))
                                 << "\", limit " << limit << ", unkept " << unkept << ", "
                                 << cuts.size() << " cuts, first at "
                                 << (cuts.empty() ? 0 : cuts[0]));
                    EXPECT_EQ(split_in_pieces(bytes, cuts, limit, unkept), want);
                }
            }
        }
    }
}

// With a limit of 3, take answers whether more bytes could still change the items. "a|b|" has
// closed two items, so it wants more. The third bar, or any bar past it, ends the items, and a
// zero byte ends the text. A lead byte at the end still waits for its trail byte.
TEST(PieceSplitter, WantsNoMoreOnceTheLimitOrAZeroByteIsReached) {
    struct Case {
        const char* name;
        std::string_view first;
        bool wants_more;
    };
    const Case cases[] = {
        {"items still to come", "a|b|", true},
        {"the limit reached at the last bar", "a|b|c|", false},
        {"the limit reached in the middle", "a|b|c|d|e", false},
        {"a zero byte", std::string_view("a|\0", 3), false},
        {"a lead byte waiting for its second byte", "a|\xB0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PieceSplitter splitter('|', 3);
        const auto* data = reinterpret_cast<const unsigned char*>(c.first.data());
        EXPECT_EQ(splitter.take(std::span(data, c.first.size())), c.wants_more);
    }
}

// Full-width characters fold to ASCII: A3 A1 gives "!" and A3 FE gives "~", the ends of the folded
// range, while A3 A0 and A3 FF stay. A1 A1 folds to a space, A1 AB to "~", and A1 EE and A1 EF to
// "*". An A3 in trail position belongs to the preceding character. A lone lead byte at the end is
// dropped, so "\xB0\xA3\xB1" keeps only B0 A3.
TEST(FoldFullWidth, Table) {
    check_texts({
        {"digits", fold_full_width("６０００００"), "600000"},
        {"point, plus, minus", fold_full_width("＋１２．５－"), "+12.5-"},
        {"first and last of A3 A1..FE", fold_full_width("\xA3\xA1\xA3\xFE"), "!~"},
        {"A3 A0 stays", fold_full_width("\xA3\xA0"), "\xA3\xA0"},
        {"A3 FF stays", fold_full_width("\xA3\xFF"), "\xA3\xFF"},
        {"space", fold_full_width(wide_space), " "},
        {"wave dash", fold_full_width("\xA1\xAB"), "~"},
        {"stars", fold_full_width("\xA1\xEE\xA1\xEF"), "**"},
        {"other A1 stays", fold_full_width("\xA1\xA2"), "\xA1\xA2"},
        {"other characters stay", fold_full_width("保a"), "保a"},
        {"A3 as a trail byte is not folded", fold_full_width("\xB0\xA3\xB1"), "\xB0\xA3"},
        {"lone lead byte dropped", fold_full_width("1\xA3"), "1"},
        {"empty", fold_full_width(""), ""},
    });
}

// parse_integer skips leading C white space and full-width spaces and folds full-width digits and
// signs. It takes at most one sign directly before the digits and reads digits up to the first
// other byte, giving 0 when no digit comes. The result wraps modulo 2^32: 2147483648 gives the
// lowest int32, and 4294967297 = 2^32 + 1 gives 1.
TEST(ParseInteger, Table) {
    const struct {
        const char* name;
        std::string_view text;
        std::int32_t want;
    } cases[] = {
        {"spaces, sign, trailing letters", "  -12abc", -12},
        {"plus", "+7", 7},
        {"empty", "", 0},
        {"letters", "abc", 0},
        {"sign alone", "-", 0},
        {"full-width digits", "６０００００", 600000},
        {"full-width minus and space", "\xA1\xA1－１２", -12},
        {"all C white space", " \t\n\v\f\r5", 5},
        {"leading zeros", "000001", 1},
        {"stops at the point", "12.9", 12},
        {"largest", "2147483647", 2147483647},
        {"lowest", "-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2^31 wraps", "2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2^32 + 1 wraps", "4294967297", 1},
        {"no space between sign and digits", "- 5", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_integer(c.text), c.want);
    }
}

// Compares floats by their bits, so -0.0 and 0.0 differ and each expected value must match
// exactly.
std::uint32_t bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// parse_number reads a sign, digits with at most one point, and an exponent marked by e, E, d or D
// that counts only when digits follow its optional sign ("2e-x" reads 2). It rounds the text to
// the nearest double first and that double to a float, as the two rows near 1 + 2^-24 show. Values
// past the double or float range give infinity of their sign, values below give zero, and hex and
// "inf" read as 0.
TEST(ParseNumber, BitForBit) {
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::string_view text;
        float want;
    } cases[] = {
        {"decimal", "12.34", 12.34F},
        {"one tenth", "0.1", 0.1F},
        {"exponent e", "1e3", 1000.0F},
        {"exponent D", "1D2", 100.0F},
        {"exponent d with sign", "25d-1", 2.5F},
        {"exponent E with plus", "1.5E+2", 150.0F},
        {"exponent without digits is left out", "2e", 2.0F},
        {"exponent sign without digits", "2e-x", 2.0F},
        {"stops at comma", "1,234.5", 1.0F},
        {"leading point", " .5", 0.5F},
        {"trailing point", "5.", 5.0F},
        {"sign alone", "-", 0.0F},
        {"point alone", ".", 0.0F},
        {"letters", "abc", 0.0F},
        {"empty", "", 0.0F},
        {"full width", "１２．５", 12.5F},
        {"negative", "-3.75x", -3.75F},
        {"negative zero", "-0", -0.0F},
        {"plus", "+8", 8.0F},
        {"no hex", "0x10", 0.0F},
        {"no inf", "inf", 0.0F},
        // 1 + 2^-24 lies halfway between two singles; the text is a hair
        // above it, but its nearest double is the halfway point itself, which
        // then goes to the even single.
        {"rounded via double", "1.00000005960464477539062500000001", 1.0F},
        {"just above halfway in double", "1.000000059604645", 1.00000012F},
        {"largest single", "3.4028235e38", std::numeric_limits<float>::max()},
        {"beyond singles", "1e39", infinity},
        {"beyond doubles", "1e400", infinity},
        {"negative beyond doubles", "-1e400", -infinity},
        {"huge exponent", "1e99999999999999999999999", infinity},
        {"zero with huge exponent", "0e99999999999999999999999", 0.0F},
        {"below singles", "1e-50", 0.0F},
        {"below doubles", "1e-400", 0.0F},
        {"point and exponent", "0.00012e4", 1.2F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bits(parse_number(c.text)), bits(c.want)) << parse_number(c.text);
    }
    // The float nearest 12.34, widened exactly, is 12.340000152587890625, which shows that the
    // result is a single and not a double.
    EXPECT_EQ(static_cast<double>(parse_number("12.34")), 12.340000152587890625);
    EXPECT_EQ(static_cast<double>(parse_number("0.1")), 0.100000001490116119384765625);
}

// memcmp tells -0.0 from 0.0, and the isnan test is needed because NaN never compares equal, even
// to itself.
bool same_double(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

TEST(RoundToPlaces, Table) {
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double value;
        int places;
        double want;
    } cases[] = {
        {"1.005 goes up as written", 1.005, 2, 1.01},
        {"2.675 goes up as written", 2.675, 2, 2.68},
        {"0.015 goes up as written", 0.015, 2, 0.02},
        {"negative half", -1.005, 2, -1.01},
        {"below half", 1.0049, 2, 1.0},
        {"half at 0 places", 2.5, 0, 3.0},
        {"negative half at 0 places", -2.5, 0, -3.0},
        {"0.5", 0.5, 0, 1.0},
        {"just below half", 0.49, 0, 0.0},
        {"within the nudge", 0.4999999999995, 0, 1.0},
        {"outside the nudge", 0.499999999998, 0, 0.0},
        {"default places", 7.6, 0, 8.0},
        {"negative places", 1234.5, -1, 1230.0},
        {"negative places, half", 1235.0, -1, 1240.0},
        {"negative places, hundreds", -1250.0, -2, -1300.0},
        {"profit", 0.1 * 3, 2, 0.3},
        {"already whole", 42.0, 3, 42.0},
        {"negative zero stays", -0.0, 2, -0.0},
        {"zero", 0.0, 2, 0.0},
        {"tiny rounds to zero", 1e-300, 2, 0.0},
        {"tiny negative keeps sign", -1e-300, 2, -0.0},
        {"infinity", infinity, 2, infinity},
        {"places beyond doubles", 1.5, 400, 1.5},
        {"scaled beyond doubles", 1e300, 10, 1e300},
        {"negative scaled beyond doubles", -1e10, 300, -1e10},
        {"negative places beyond doubles", 5.0, -400, 0.0},
        {"lowest places", -5.0, std::numeric_limits<int>::min(), -0.0},
        {"not a number", std::nan(""), 2, std::nan("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double got = round_to_places(c.value, c.places);
        EXPECT_TRUE(same_double(got, c.want)) << got << " != " << c.want;
    }
}

// Up to 13 significant digits are shown, with trailing zeros and a bare point trimmed. Plain form
// covers 1e-4 up to below 1e13, and other values take exponent form with a sign and at least three
// exponent digits. 9999999999999.5 rounds to 14 digits' worth, 1e13, and so shows in exponent
// form. Exact ties round up. Negative zero shows "0".
TEST(FormatNumber, Table) {
    const struct {
        const char* name;
        double value;
        const char* want;
    } cases[] = {
        {"fraction", 12.5, "12.5"},
        {"four decimals", 1234.5678, "1234.5678"},
        {"negative fraction", -0.1, "-0.1"},
        {"whole", 100.0, "100"},
        {"small whole", 2.0, "2"},
        {"zero", 0.0, "0"},
        {"negative zero", -0.0, "0"},
        {"0.1 + 0.2", 0.1 + 0.2, "0.3"},
        {"single widened", static_cast<double>(12.34F), "12.34000015259"},
        {"smallest plain exponent", 0.0001, "0.0001"},
        {"largest below 1e-4", 0.00009999, "9.999e-005"},
        {"1e-6", 0.000001, "1e-006"},
        {"largest plain", 9999999999999.0, "9999999999999"},
        {"first exponent form", 1e13, "1e+013"},
        {"negative exponent form", -1e13, "-1e+013"},
        {"13 digits kept", 1.23456789012345e14, "1.234567890123e+014"},
        {"rounding carries into the exponent form", 9999999999999.5, "1e+013"},
        {"rounding carries within plain form", 0.99999999999996, "1"},
        {"exact tie rounds up", 1234567890122.5, "1234567890123"},
        {"exact tie rounds up in exponent form", 12345678901225.0, "1.234567890123e+013"},
        {"below a tie rounds down", 1234567890122.4998, "1234567890122"},
        {"three-digit exponent", 1e300, "1e+300"},
        {"largest double", std::numeric_limits<double>::max(), "1.797693134862e+308"},
        {"smallest subnormal", std::numeric_limits<double>::denorm_min(), "4.940656458412e-324"},
        {"mantissa zeros trimmed", 1.5e20, "1.5e+020"},
        {"infinity", std::numeric_limits<double>::infinity(), "inf"},
        {"negative infinity", -std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(format_number(c.value), c.want);
    }
}

// (10.1 - 10.0) * 100 is a little off 10 as a double. Rounding to two places must take it back to
// 10, which then shows with no point.
TEST(FormatNumber, RoundedProfitsReadBack) {
    // What a profit goes through: round to two places, then shown.
    EXPECT_EQ(format_number(round_to_places(2.675 * 1, 2)), "2.68");
    EXPECT_EQ(format_number(round_to_places(-1234.565, 2)), "-1234.57");
    EXPECT_EQ(format_number(round_to_places((10.1 - 10.0) * 100, 2)), "10");
}

// Builds a buffer from any bytes, zero bytes included, which a Text would end at.
ByteBuffer bytes(std::string_view text) {
    return ByteBuffer(text.begin(), text.end());
}

// buffer_size counts every byte, zeros included, while bytes_to_text stops at the first zero byte.
// text_to_bytes adds no terminating zero, so "" gives an empty buffer.
TEST(ByteBuffers, TextsEndAtTheFirstZeroByte) {
    EXPECT_EQ(bytes_to_text(bytes(std::string_view("A\0B", 3))), "A");
    EXPECT_EQ(bytes_to_text(bytes(std::string_view("\0B", 2))), "");
    EXPECT_EQ(bytes_to_text({}), "");
    EXPECT_EQ(bytes_to_text(bytes("保存")), "保存");
    EXPECT_EQ(text_to_bytes("ab"), bytes("ab"));
    EXPECT_TRUE(text_to_bytes("").empty());
    EXPECT_EQ(buffer_size(bytes(std::string_view("\0\0\0", 3))), 3);
}

// Unlike text_slice, buffer_slice clamps a start below 1, down to the lowest int, to 1.
// zero_buffer of zero or a negative length is empty, and join_buffers keeps inner zero bytes.
TEST(ByteBuffers, CutsKeepZeroBytes) {
    const ByteBuffer abc = bytes(std::string_view("a\0c", 3));
    const struct {
        const char* name;
        ByteBuffer got;
        ByteBuffer want;
    } cases[] = {
        {"head within", buffer_head(abc, 2), bytes(std::string_view("a\0", 2))},
        {"head beyond", buffer_head(abc, 9), abc},
        {"head zero", buffer_head(abc, 0), {}},
        {"head negative", buffer_head(abc, -1), {}},
        {"slice middle", buffer_slice(abc, 2, 1), bytes(std::string_view("\0", 1))},
        {"slice past end", buffer_slice(abc, 5, 2), {}},
        {"slice from 0 clamps", buffer_slice(abc, 0, 2), bytes(std::string_view("a\0", 2))},
        {"slice from negative clamps", buffer_slice(abc, -7, 1), bytes("a")},
        {"slice from the lowest start", buffer_slice(abc, std::numeric_limits<int>::min(), 1),
         bytes("a")},
        {"slice runs past end", buffer_slice(abc, 3, 9), bytes("c")},
        {"slice from just past end", buffer_slice(abc, 4, 1), {}},
        {"slice count negative", buffer_slice(abc, 1, -1), {}},
        {"zero buffer", zero_buffer(3), bytes(std::string_view("\0\0\0", 3))},
        {"zero buffer of 0", zero_buffer(0), {}},
        {"zero buffer negative", zero_buffer(-1), {}},
        {"join", join_buffers({abc, {}, bytes("d")}), bytes(std::string_view("a\0cd", 4))},
        {"join empties", join_buffers({{}, {}}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
    // compare_buffers is true only for equal lengths and equal bytes, zero bytes compared like any
    // other.
    EXPECT_TRUE(compare_buffers({}, {}));
    EXPECT_TRUE(compare_buffers(abc, bytes(std::string_view("a\0c", 3))));
    EXPECT_FALSE(compare_buffers(abc, bytes("a")));
    EXPECT_FALSE(compare_buffers(abc, bytes(std::string_view("a\0d", 3))));
}

} // namespace
} // namespace zorvane::core
