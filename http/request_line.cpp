/*
 * Checks host and verb text for a request line and percent-encodes a path; all three share one
 * test for blanks, control bytes and bytes from 0x7F up.
 */
#include "http/request_line.h"

#include <algorithm>

namespace zorvane::http {

namespace {

bool is_control_or_blank(unsigned char c) {
    return c <= 0x20 || c >= 0x7F;
}

// A non-empty text without blanks, control bytes, bytes of 0x80 and above or
// any byte of `forbidden`.
bool plain_token(std::string_view text, std::string_view forbidden) {
    return !text.empty() && std::none_of(text.begin(), text.end(), [&](char c) {
        return is_control_or_blank(static_cast<unsigned char>(c)) ||
               forbidden.find(c) != std::string_view::npos;
    });
}

} // namespace

bool acceptable_host(std::string_view host) {
    // A host may not carry a path, query, fragment, user part or backslash.
    return plain_token(host, "/?#@\\");
}

bool acceptable_verb(std::string_view verb) {
    return plain_token(verb, "()<>@,;:\\\"/[]?={}");
}

std::string percent_encode_path(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    // A path that is empty or lacks a leading slash gets one, so "" becomes "/" and "a b" becomes
    // "/a%20b".
    if (path.empty() || path.front() != '/') {
        encoded += '/';
    }
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_control_or_blank(byte)) {
            encoded += '%';
            // High nibble first, so the byte 0xE4 becomes "%E4"; a '%' already in the path is kept
            // as it stands.
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

} // namespace zorvane::http
