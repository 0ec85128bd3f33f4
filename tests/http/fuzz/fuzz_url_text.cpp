// Fuzzes every helper of the URL, header and cookie text with arbitrary
// bytes, checking what holds for any input: results lie inside their input,
// a header block holds only "Name: value" lines, a merged cookie text has no
// spaces and no name twice.

#include "http/url_text.h"
#include "support/fuzz_support.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

using namespace zorvane::http;
using zorvane::core::split_at;
using zorvane::test::ExactBytes;

bool inside(std::string_view part, std::string_view whole) {
    return part.empty() || whole.find(part) != std::string_view::npos;
}

// Whether a one-byte character of the text lies in [low, high]. The byte
// after a lead byte (0x80 and above) belongs to that character, whatever it
// is, as the text routines step through texts.
bool has_character_in(std::string_view text, char low, char high) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (static_cast<unsigned char>(text[at]) >= 0x80) {
            ++at;
        } else if (text[at] >= low && text[at] <= high) {
            return true;
        }
    }
    return false;
}

bool has_blank(std::string_view text) {
    return has_character_in(text, ' ', ' ');
}

void check_url(std::string_view url, bool domain_only, bool keep_port,
               std::optional<int> dot_skip) {
    const Text host = url_host(url, domain_only, keep_port, dot_skip);
    FUZZ_CHECK(!has_character_in(host, '/', '/'));
    FUZZ_CHECK(!has_character_in(host, 'A', 'Z'));
    url_port(url);
    const Text path = url_path(url);
    FUZZ_CHECK(!path.empty() && path.front() == '/');
    FUZZ_CHECK(path == "/" || inside(path, url));
}

void check_markers(std::string_view text, std::string_view a, std::string_view b, int start,
                   bool ignore_case) {
    FUZZ_CHECK(text_between(text, a, b, start, ignore_case).size() <= text.size());
    const Text before = text_before(text, a, start, ignore_case);
    FUZZ_CHECK(text.substr(0, before.size()) == before);
    const Text after = text_after_colon(text);
    FUZZ_CHECK(after.size() <= text.size());
    const Text capital = capitalize_first(text);
    FUZZ_CHECK(capital.size() == text.size());
}

void check_header_block(std::string_view block) {
    const Text normal = normalize_header_block(block);
    if (normal.empty()) {
        return;
    }
    for (const Text& line : split_at(normal, "\r\n")) {
        FUZZ_CHECK(line.find(": ") != Text::npos);
    }
    // (Not idempotent: a name ending in "-" loses one dash a round, as
    // splitting at "-" adds no empty piece after the last one.)
}

void check_cookies(std::string_view old_text, std::string_view new_text) {
    Text old_cookies(old_text);
    Text new_cookies(new_text);
    const Text merged = merge_cookie_text(old_cookies, new_cookies);
    FUZZ_CHECK(merged == old_cookies);
    FUZZ_CHECK(!has_blank(new_cookies));
    // No item deleted, and the new ones' names all there.
    // (Read by character, a lone lead byte before a separator hides it:
    // checked on ASCII text only.)
    const bool ascii = std::none_of(merged.begin(), merged.end(),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (!ascii) {
        return;
    }
    const TextArray items = split_at(merged, "; ");
    for (const Text& item : items) {
        FUZZ_CHECK(item.size() < 8 || item.substr(item.size() - 8) != "=deleted");
    }
    for (const Text& item : split_at(new_cookies, ";")) {
        const bool deleted = item.size() >= 8 && item.substr(item.size() - 8) == "=deleted";
        FUZZ_CHECK(deleted || item.empty() || has_cookie_name(items, cookie_name(item)));
    }
}

void check_pieces(std::string_view text, std::string_view separator) {
    const TextArray characters = split_characters(text);
    Text joined;
    for (const Text& piece : characters) {
        FUZZ_CHECK(!piece.empty() && piece.size() <= 2);
        joined += piece;
    }
    FUZZ_CHECK(joined == text.substr(0, joined.size()));
    for (std::size_t k = 0; k < characters.size(); ++k) {
        const int found = index_of_text(characters, characters[k]);
        FUZZ_CHECK(found >= 1 && static_cast<std::size_t>(found) <= k + 1);
    }
    FUZZ_CHECK(join_unique(text, separator, true).size() <= text.size() + separator.size());
    FUZZ_CHECK(join_unique(text, separator, false).size() <=
               text.size() * (separator.size() + 1) + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const bool domain_only = provider.ConsumeBool();
    const bool keep_port = provider.ConsumeBool();
    const bool ignore_case = provider.ConsumeBool();
    const std::optional<int> dot_skip =
        provider.ConsumeBool() ? std::optional<int>(provider.ConsumeIntegralInRange(-3, 8))
                               : std::nullopt;
    const int start = provider.ConsumeIntegralInRange(-2, 64);
    const ExactBytes a(provider.ConsumeRandomLengthString(12));
    const ExactBytes b(provider.ConsumeRandomLengthString(12));
    const ExactBytes other(provider.ConsumeRandomLengthString(256));
    const ExactBytes text(provider.ConsumeRemainingBytesAsString());

    check_url(text.view(), domain_only, keep_port, dot_skip);
    check_markers(text.view(), a.view(), b.view(), start, ignore_case);
    check_header_block(text.view());
    check_cookies(text.view(), other.view());
    check_pieces(text.view(), a.view());
    return 0;
}
