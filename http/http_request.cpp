#include "http/http_request.h"

#include "http/url_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zorvane::http {

using namespace core;

namespace {

// Indexed by HttpMethod.
constexpr std::array<std::string_view, 8> verbs = {"GET",     "POST",   "HEAD",  "PUT",
                                                   "OPTIONS", "DELETE", "TRACE", "CONNECT"};
constexpr std::string_view default_agent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr int read_piece = 1024;
constexpr std::size_t head_capacity = 5000;

bool contains_ignoring_case(std::string_view text, std::string_view sought) {
    return find_forward(text, sought, 1, true) != -1;
}

// The agent named by the caller's "User-Agent:" line, or the default one.
Text choose_agent(std::string_view extra_headers) {
    const int line_start = find_forward(extra_headers, "User-Agent:", 1, true);
    if (line_start == -1) {
        return Text(default_agent);
    }
    Text agent =
        trim_spaces(text_between(join_texts({extra_headers, "\r\n"}), "User-Agent:", "\r\n"));
    if (agent.empty()) {
        // A line spelt in another case: its value is what follows the colon.
        // Only that line is read, so no other header line and no line break
        // can slip into the agent.
        const Text line = text_before(
            join_texts({text_slice(extra_headers, line_start, text_len(extra_headers)), "\r\n"}),
            "\r\n");
        agent = text_after_colon(line);
    }
    return agent;
}

// The caller's lines with the default ones added where missing, normalised.
Text build_header_block(std::string_view url, int method, const RequestOptions& options) {
    Text block = options.extra_headers;
    if (options.complete_headers.value_or(true)) {
        if (block.empty()) {
            block = "Accept: */*";
        }
        if (!contains_ignoring_case(block, "Accept:")) {
            block += "\r\nAccept: */*";
        }
        if (!contains_ignoring_case(block, "Referer:")) {
            block += join_texts({"\r\nReferer: ", url});
        }
        if (!contains_ignoring_case(block, "Accept-Language:")) {
            block += "\r\nAccept-Language: zh-cn";
        }
        if (method == method_post && !contains_ignoring_case(block, "Content-Type:")) {
            block += "\r\nContent-Type: application/x-www-form-urlencoded";
        }
    }
    block = normalize_header_block(block);
    if (options.cookies && !options.cookies->empty()) {
        const Text& cookies = *options.cookies;
        if (find_forward(cookies, "Cookie:") != -1) {
            block += join_texts({"\r\n", cookies});
        } else {
            block += join_texts({"\r\nCookie: ", cookies});
        }
    }
    return block;
}

// The three handles of one call, closed on every way out of it: the request
// first, then the connection, then the internet handle. A handle not opened
// (null) is not closed.
class CallHandles {
public:
    explicit CallHandles(InternetClient& client)
        : client_(client) {}
    ~CallHandles() {
        for (const InternetHandle handle : {request, connection, internet}) {
            if (handle != null_handle) {
                client_.close(handle);
            }
        }
    }
    CallHandles(const CallHandles&) = delete;
    CallHandles& operator=(const CallHandles&) = delete;

    InternetHandle internet = null_handle;
    InternetHandle connection = null_handle;
    InternetHandle request = null_handle;

private:
    InternetClient& client_;
};

// The cookie items of the head's "Set-Cookie" lines, without their
// attributes, joined by "; ".
Text gather_cookies(std::string_view head) {
    Text cookies;
    SplitItems lines(head, "\r\n");
    while (const std::optional<std::string_view> line = lines.next()) {
        // The line's name is what stands before its first ": ".
        const int name_end = find_forward(*line, ": ");
        if (name_end == -1 ||
            line->substr(0, static_cast<std::size_t>(name_end - 1)) != "Set-Cookie") {
            continue;
        }
        Text item;
        if (find_forward(*line, ";") != -1) {
            item = text_between(*line, "Set-Cookie:", ";");
        } else {
            item = replace_text(*line, "Set-Cookie:", {}, 1, std::nullopt, false);
        }
        cookies += join_texts({trim_spaces(item), "; "});
    }
    return text_head(cookies, text_len(cookies) - 2);
}

} // namespace

ByteBuffer http_request(InternetClient& client, std::string_view url,
                        const RequestOptions& options) {
    if (url.size() > max_url_bytes) {
        return {};
    }
    const int method = options.method < method_get || options.method > method_connect
                           ? method_get
                           : options.method;
    const bool https = ascii_lower(text_head(url, 8)) == "https://";
    const Text agent = choose_agent(options.extra_headers);

    Text head;
    ByteBuffer response;
    {
        CallHandles handles(client);
        if (options.proxy.empty()) {
            handles.internet = client.open(agent, AccessType::direct, {});
        } else if (https) {
            handles.internet = client.open(agent, AccessType::proxy, options.proxy);
        } else {
            handles.internet =
                client.open(agent, AccessType::proxy, join_texts({"http=", options.proxy}));
        }
        if (handles.internet == null_handle) {
            return {};
        }

        const UrlTarget target = url_target(url);
        handles.connection = client.connect(handles.internet, target.host, target.port);
        if (handles.connection == null_handle) {
            return {};
        }

        std::uint32_t flags = bit_or({flag_reload, flag_need_file});
        if (options.cookies) {
            flags = bit_or({flags, flag_no_cookies});
        }
        if (options.no_redirect) {
            flags = bit_or({flags, flag_no_auto_redirect});
        }
        flags = bit_or({flags, https ? flag_secure : flag_ignore_redirect_to_https});
        handles.request =
            client.open_request(handles.connection, verbs[static_cast<std::size_t>(method)],
                                target.path, "HTTP/1.1", flags);
        if (handles.request == null_handle) {
            return {};
        }

        const Text headers = build_header_block(url, method, options);
        // A GET carries an empty body that still has an address; other methods
        // pass no address when they have no bytes.
        static const unsigned char no_body = 0;
        ByteBuffer body;
        const unsigned char* body_bytes = &no_body;
        if (method != method_get) {
            body =
                options.post_bytes.empty() ? text_to_bytes(options.post_text) : options.post_bytes;
            body_bytes = body.empty() ? nullptr : body.data();
        }
        client.send_request(handles.request, headers, body_bytes, body.size());

        // Each piece goes onto the end of the body read so far, which grows
        // geometrically: reading takes time in proportion to the body's size.
        unsigned char piece[read_piece];
        for (;;) {
            const std::size_t count = client.read(handles.request, piece, sizeof piece);
            if (count == 0) {
                break;
            }
            response.insert(response.end(), piece, piece + std::min(count, sizeof piece));
        }

        // The client writes the head and its closing NUL over the spaces only
        // when it fits; otherwise the spaces stay.
        std::array<char, head_capacity> head_buffer;
        head_buffer.fill(' ');
        std::size_t head_length = head_buffer.size();
        client.query_raw_headers(handles.request, head_buffer.data(), head_length);
        head.assign(head_buffer.begin(), std::find(head_buffer.begin(), head_buffer.end(), '\0'));
    }

    if (options.returned_headers != nullptr) {
        *options.returned_headers = head;
    }
    // The cookies are of use only to a caller who takes them.
    if (options.returned_cookies != nullptr) {
        Text cookies = gather_cookies(head);
        if (options.merge_cookies.value_or(true) && options.cookies) {
            Text given = *options.cookies;
            cookies = merge_cookie_text(given, cookies);
        }
        *options.returned_cookies = cookies;
    }
    return response;
}

} // namespace zorvane::http
