#pragma once

// One complete, blocking HTTP exchange: a new client, connection and request
// for every call, all closed before it returns. It never reports an error: a
// failure shows only as an empty body. Nothing survives from one call to the
// next.

#include "core/text.h"
#include "http/internet_client.h"

#include <cstddef>
#include <optional>

namespace zorvane::http {

using core::ByteBuffer;
using core::Text;

// The request's method, by its number in the verb table: GET, POST, HEAD,
// PUT, OPTIONS, DELETE, TRACE, CONNECT. A number outside it means GET.
enum HttpMethod : int {
    method_get = 0,
    method_post = 1,
    method_head = 2,
    method_put = 3,
    method_options = 4,
    method_delete = 5,
    method_trace = 6,
    method_connect = 7,
};

// The routine's arguments after the URL, each with its default. Where an
// omitted argument differs from an empty or false one, it is optional.
// Callers name what they give:
//   http_request(client, url, {.extra_headers = "Referer: http://example.test/"});
// Every member has an initializer, so that GCC 12 does not warn about the
// members a designated initializer leaves out.
struct RequestOptions {
    int method = method_get; // an HttpMethod; any other number is taken as GET
    Text post_text{};
    std::optional<Text> cookies{};    // given, even empty: no client cookies, and merging
    Text* returned_cookies = nullptr; // output, written only once the request is open
    Text extra_headers{};             // lines joined by "\r\n"
    Text* returned_headers = nullptr; // output, written only once the request is open
    bool no_redirect = false;
    ByteBuffer post_bytes{}; // wins over post_text when not empty
    Text proxy{};
    std::optional<bool> merge_cookies{};    // omitted means true
    std::optional<bool> complete_headers{}; // omitted means true
};

// The longest URL a request is made for: the length every HTTP/1.1 sender
// and recipient is asked to take (RFC 9110, 4.1), about what the common
// servers take at most (Apache and nginx refuse a request line over 8 KiB,
// IIS a URL over 4 KiB). libcurl would send up to 8 MB, and the Referer
// line repeats the URL: a longer one (a quote request for a "code" of
// megabytes) costs both ends to no purpose, so it fails at once.
inline constexpr std::size_t max_url_bytes = 8000;

// A url longer than max_url_bytes fails at once: nothing is opened and the
// body is empty.
ByteBuffer http_request(InternetClient& client, std::string_view url,
                        const RequestOptions& options = {});

} // namespace zorvane::http
