#include "http/url_text.h"

namespace zorvane::http {

using namespace core;

namespace {

// Marker texts may write a double quote as this placeholder.
constexpr std::string_view quote_placeholder = "#引号";

bool contains(std::string_view text, std::string_view sought) {
    return find_forward(text, sought) != -1;
}

// The text without its last n bytes.
Text drop_tail(std::string_view text, int n) {
    return text_head(text, text_len(text) - n);
}

// The text after `position` (1-based) to its end.
Text after_position(std::string_view text, int position) {
    return text_tail(text, text_len(text) - position);
}

// The text between the first `opening` found from `start` and the next
// `closing` after it, as text_between gives it for markers without the quote
// placeholder.
Text between_markers(std::string_view text, std::string_view opening, std::string_view closing,
                     int start = 1, bool ignore_case = false) {
    const int p = find_forward(text, opening, start, ignore_case);
    if (p == -1) {
        return {};
    }
    const int c = p + text_len(opening);
    const int q = find_forward(text, closing, c, ignore_case);
    if (q == -1) {
        return {};
    }
    return text_slice(text, c, q - c);
}

// The scheme-free host with its port, lower-cased, as the request routine
// reaches it: between the scheme and the first "/".
Text host_after_scheme(std::string_view url) {
    Text v = ascii_lower(url);
    if (v.empty() || v.back() != '/') {
        v += '/';
    }
    if (std::string_view(v).substr(0, 8) == "https://") {
        return between_markers(v, "https://", "/");
    }
    if (!contains(v, "http://")) {
        v.insert(0, "http://");
    }
    return between_markers(v, "http://", "/");
}

// The host without its port.
Text without_port(Text host) {
    const int colon = find_forward(host, ":");
    if (colon != -1) {
        host.resize(static_cast<std::size_t>(colon - 1));
    }
    return host;
}

// The port of a URL whose host with port is `host_with_port`.
int port_of(std::string_view url, std::string_view host_with_port) {
    const int colon = find_backward(host_with_port, ":");
    if (colon != -1) {
        return parse_integer(after_position(host_with_port, colon));
    }
    return ascii_lower(text_head(url, 5)) == "https" ? 443 : 80;
}

// The host keeping only its last labels, counted by dot_skip from the right.
Text host_by_dot_skip(std::string_view url, bool domain_only, int dot_skip) {
    Text v = replace_text(ascii_lower(url), "http://");
    v = replace_text(v, "https://");
    if (contains(v, "/")) {
        v = text_before(v, "/");
    }
    const int size = text_len(v);
    int dot = size;
    for (int k = 1; k <= dot_skip; ++k) {
        dot = find_backward(v, ".", dot);
    }
    const int q = find_backward(v, ".", dot);
    if (domain_only) {
        return text_tail(v, size - q);
    }
    if (q != -1) {
        const int r = find_backward(v, ".", q);
        if (r != -1) {
            return text_tail(v, size - r);
        }
    }
    return v;
}

// Where the host starts being searched for in the URL: just after the scheme
// marker that url_host cut it behind.
int host_search_start(std::string_view url) {
    if (ascii_lower(text_head(url, 8)) == "https://") {
        return 9;
    }
    const int scheme = find_forward(url, "http://", 1, true);
    return scheme == -1 ? 1 : scheme + 7;
}

// The object path of a URL whose host (without port) is `host`.
Text path_of(std::string_view url, std::string_view host) {
    // The host is sought behind the scheme: a short host such as "h" or "tp"
    // would otherwise be found inside "http://" itself.
    const int a = find_forward(url, host, host_search_start(url), true);
    const int b = find_forward(url, "/", a, true);
    if (b <= 0) {
        return "/";
    }
    return text_tail(url, text_len(url) - b + 1);
}

} // namespace

Text text_between(std::string_view text, std::string_view start_marker, std::string_view end_marker,
                  int start, bool ignore_case) {
    return between_markers(text, replace_text(start_marker, quote_placeholder, "\""),
                           replace_text(end_marker, quote_placeholder, "\""), start, ignore_case);
}

Text text_after_colon(std::string_view text) {
    const int p = find_forward(text, ":");
    if (p == -1) {
        return {};
    }
    return trim_spaces(after_position(text, p));
}

Text url_host(std::string_view url, bool domain_only, bool keep_port, std::optional<int> dot_skip) {
    Text v;
    if (dot_skip) {
        v = host_by_dot_skip(url, domain_only, *dot_skip);
    } else {
        v = host_after_scheme(url);
        if (domain_only) {
            const TextArray labels = split_at(v, ".");
            if (labels.size() > 1) {
                v = join_texts({labels[labels.size() - 2], ".", labels.back()});
            }
        }
    }
    return keep_port ? v : without_port(std::move(v));
}

int url_port(std::string_view url) {
    return port_of(url, host_after_scheme(url));
}

Text url_path(std::string_view url) {
    return path_of(url, url_host(url));
}

UrlTarget url_target(std::string_view url) {
    const Text host_with_port = host_after_scheme(url);
    UrlTarget target;
    target.port = port_of(url, host_with_port);
    target.host = without_port(host_with_port);
    target.path = path_of(url, target.host);
    return target;
}

Text normalize_header_block(std::string_view block) {
    Text result;
    result.reserve(block.size());
    SplitItems lines(block, "\r\n");
    while (const std::optional<std::string_view> line = lines.next()) {
        if (!contains(*line, ": ")) {
            continue;
        }
        SplitItems parts(*line, ": ");
        const std::optional<std::string_view> name = parts.next();
        const std::optional<std::string_view> value = parts.next();
        const bool value_whole = value && !parts.next();
        // Each word of the name capitalised; a dash that ends the name goes,
        // as splitting at it gives no empty word after it.
        SplitItems words(name.value_or(std::string_view()), "-");
        bool first_word = true;
        while (const std::optional<std::string_view> word = words.next()) {
            if (!first_word) {
                result += '-';
            }
            first_word = false;
            result += capitalize_first(*word);
        }
        result += ": ";
        if (value_whole) {
            result += *value;
        }
        result += "\r\n";
    }
    return drop_tail(result, 2);
}

Text capitalize_first(std::string_view text) {
    Text result(text);
    if (!result.empty()) {
        result[0] = ascii_upper(result.substr(0, 1))[0];
    }
    return result;
}

Text text_before(std::string_view text, std::string_view marker, int start, bool ignore_case) {
    const int p = find_forward(text, marker, start < 1 ? 1 : start, ignore_case);
    if (p == -1) {
        return {};
    }
    return text_head(text, p - 1);
}

Text merge_cookie_text(Text& old_cookies, Text& new_cookies) {
    old_cookies = strip_all_spaces(old_cookies);
    new_cookies = strip_all_spaces(new_cookies);
    TextArray items = split_at(new_cookies, ";");
    for (const Text& old_item : split_at(old_cookies, ";")) {
        if (!has_cookie_name(items, cookie_name(old_item))) {
            items.push_back(old_item);
        }
    }
    Text merged;
    for (const Text& item : items) {
        if (text_tail(item, 8) != "=deleted") {
            merged += item + "; ";
        }
    }
    old_cookies = join_unique(drop_tail(merged, 2), "; ", true);
    return old_cookies;
}

Text cookie_name(std::string_view item) {
    const int p = find_forward(item, "=");
    return trim_spaces(p == -1 ? item : text_head(item, p - 1));
}

bool has_cookie_name(const TextArray& items, std::string_view name) {
    for (const Text& item : items) {
        if (cookie_name(item) == name) {
            return true;
        }
    }
    return false;
}

Text join_unique(std::string_view text, std::string_view separator, bool split) {
    const TextArray pieces = split ? split_at(text, separator) : split_characters(text);
    TextArray kept;
    Text result;
    for (const Text& piece : pieces) {
        if (index_of_text(kept, piece) == -1) {
            kept.push_back(piece);
            result += join_texts({piece, separator});
        }
    }
    return drop_tail(result, text_len(separator));
}

TextArray split_characters(std::string_view text) {
    TextArray pieces;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = 1;
        if (i + 1 < text.size()) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte > 0x80 || (text[i] == '\r' && text[i + 1] == '\n')) {
                length = 2;
            }
        }
        pieces.emplace_back(text.substr(i, length));
        i += length;
    }
    return pieces;
}

int index_of_text(const TextArray& items, std::string_view text) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == text) {
            return static_cast<int>(i) + 1;
        }
    }
    return -1;
}

} // namespace zorvane::http
