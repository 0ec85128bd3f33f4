/*
 * Checks http_request step by step against RecordingInternetClient, a client that logs every call
 * with its arguments, hands out set handles and serves a canned head and body. Each test fills
 * RequestOptions, runs one request and then reads the logs: the order of calls, the agent and
 * proxy given to open, the host, port, path and flags word, the header block and body sent, the
 * read and query sizes, the closes, and what lands in returned_headers and returned_cookies.
 */
#include "http/http_request.h"
#include "support/recording_internet_client.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zorvane::http {
namespace {

using test::RecordingInternetClient;

const std::string default_agent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
const std::string quote_url = "http://hq.example.test/list=s_sh600000";

// Copies the text byte for byte, so bodies compare as buffers both with
// RecordingInternetClient::body and with what http_request returns.
ByteBuffer bytes(std::string_view text) {
    return ByteBuffer(text.begin(), text.end());
}

// A fresh client after one request through it.
RecordingInternetClient run(std::string_view url, const RequestOptions& options = {}) {
    // The buffer http_request returns is dropped, so callers of run check only what the client
    // recorded; returning the client by value gives each row its own logs.
    RecordingInternetClient client;
    http_request(client, url, options);
    return client;
}

// The block that default completion gives a caller without header lines.
std::string completed_block(std::string_view url) {
    return "Accept: */*\r\nReferer: " + std::string(url) + "\r\nAccept-Language: zh-cn";
}

TEST(HttpRequest, PlainGetRunsEveryStepInOrder) {
    RecordingInternetClient client;
    client.body = bytes("var hq_str_s_sh600000=\"x,1\";");
    client.head = "HTTP/1.1 200 OK\r\nContent-Length: 27\r\n\r\n";
    // Capitals in host and path show which parts are lowered: the host given to connect is lower
    // case, while the object path and the Referer keep the case as written.
    const std::string url = "http://HQ.Example.test/List=s_sh600000";

    const ByteBuffer body = http_request(client, url);

    EXPECT_EQ(body, client.body);
    // Three handles are opened, the body is read until a read gives nothing, the head is queried
    // only after the body, and the closes come last.
    EXPECT_EQ(client.calls,
              (std::vector<std::string>{"open", "connect", "open_request", "send_request", "read",
                                        "read", "query_raw_headers", "close", "close", "close"}));
    ASSERT_EQ(client.opens.size(), 1U);
    EXPECT_EQ(client.opens[0].agent, default_agent);
    EXPECT_EQ(client.opens[0].access, AccessType::direct);
    EXPECT_EQ(client.opens[0].proxy, "");
    ASSERT_EQ(client.connects.size(), 1U);
    EXPECT_EQ(client.connects[0].internet, client.internet_handle);
    EXPECT_EQ(client.connects[0].host, "hq.example.test");
    EXPECT_EQ(client.connects[0].port, 80);
    ASSERT_EQ(client.requests.size(), 1U);
    EXPECT_EQ(client.requests[0].connection, client.connection_handle);
    EXPECT_EQ(client.requests[0].verb, "GET");
    EXPECT_EQ(client.requests[0].object_path, "/List=s_sh600000");
    EXPECT_EQ(client.requests[0].version, "HTTP/1.1");
    EXPECT_EQ(client.requests[0].flags, 0x80004010U);
    ASSERT_EQ(client.sends.size(), 1U);
    EXPECT_EQ(client.sends[0].request, client.request_handle);
    // The Referer keeps the URL exactly as given.
    EXPECT_EQ(client.sends[0].headers, completed_block(url));
    // A GET passes a non-null, empty body, unlike a POST without arguments, which passes a null
    // one.
    EXPECT_FALSE(client.sends[0].body_is_null);
    EXPECT_TRUE(client.sends[0].body.empty());
    // The body fits in the first 1024-byte read; the second read returns nothing and ends the
    // loop.
    EXPECT_EQ(client.read_capacities, (std::vector<std::size_t>{1024, 1024}));
    // The head is queried once into a 5000-byte space; HeadThatDoesNotFitLeavesTheSpaces pins what
    // happens when it is too long.
    EXPECT_EQ(client.query_lengths, (std::vector<std::size_t>{5000}));
    // Handles close in the reverse order of opening: request, then connection, then the internet
    // handle.
    EXPECT_EQ(client.closed,
              (std::vector<InternetHandle>{client.request_handle, client.connection_handle,
                                           client.internet_handle}));
}

TEST(HttpRequest, UrlGivesHostPortPathAndScheme) {
    struct Row {
        std::string url;
        std::string host;
        int port;
        std::string path;
        std::uint32_t flags;
    };
    // The scheme is matched without regard to case, a URL with no scheme is taken as http on port
    // 80, and a URL with no path asks for "/".
    const Row rows[] = {
        {"HTTPS://Example.COM:8443/Path?q=1", "example.com", 8443, "/Path?q=1", 0x80800010},
        {"https://h.example/", "h.example", 443, "/", 0x80800010},
        {"http://example.com", "example.com", 80, "/", 0x80004010},
        {"example.com/x", "example.com", 80, "/x", 0x80004010},
        {"http://127.0.0.1:8080/a", "127.0.0.1", 8080, "/a", 0x80004010},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const RecordingInternetClient client = run(row.url);
        ASSERT_EQ(client.requests.size(), 1U);
        EXPECT_EQ(client.connects[0].host, row.host);
        EXPECT_EQ(client.connects[0].port, row.port);
        EXPECT_EQ(client.requests[0].object_path, row.path);
        EXPECT_EQ(client.requests[0].flags, row.flags);
    }
}

TEST(HttpRequest, FlagsWord) {
    struct Row {
        const char* name;
        std::string url;
        RequestOptions options;
        std::uint32_t flags;
    };
    // Against the plain http word, given cookies add 0x00080000 even when empty, no_redirect adds
    // 0x00200000, and https replaces 0x00004000 by 0x00800000; so the combined row is 0x80800010 |
    // 0x00080000 | 0x00200000 = 0x80A80010.
    const Row rows[] = {
        {"plain http GET", quote_url, {}, 0x80004010},
        {"plain https GET", "https://h.example/", {}, 0x80800010},
        {"cookies given empty", quote_url, {.cookies = ""}, 0x80084010},
        {"no redirect", quote_url, {.no_redirect = true}, 0x80204010},
        {"https, cookies, no redirect",
         "https://h.example/",
         {.cookies = "a=1", .no_redirect = true},
         0x80A80010},
        {"the method does not count", quote_url, {.method = method_post}, 0x80004010},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RecordingInternetClient client = run(row.url, row.options);
        ASSERT_EQ(client.requests.size(), 1U);
        EXPECT_EQ(client.requests[0].flags, row.flags);
    }
}

TEST(HttpRequest, MethodsOutsideTheTableActAsGet) {
    struct Row {
        int method;
        std::string verb;
    };
    // Methods 1 to 7 pick their verb from a table; -1, 0 and 8 lie outside it and give GET.
    const Row rows[] = {{-1, "GET"},    {0, "GET"},    {1, "POST"},  {2, "HEAD"},    {3, "PUT"},
                        {4, "OPTIONS"}, {5, "DELETE"}, {6, "TRACE"}, {7, "CONNECT"}, {8, "GET"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        const RecordingInternetClient client =
            run(quote_url, {.method = row.method, .post_text = "a=1"});
        ASSERT_EQ(client.sends.size(), 1U);
        EXPECT_EQ(client.requests[0].verb, row.verb);
        const bool get = row.verb == "GET";
        // A GET sends no body, even when one is offered.
        EXPECT_EQ(client.sends[0].body, get ? ByteBuffer{} : bytes("a=1"));
        // Only POST, method 1, gets the form Content-Type line; the other verbs that carry a body
        // send it without one.
        EXPECT_EQ(client.sends[0].headers.find("Content-Type") != std::string::npos,
                  row.method == 1);
    }
}

TEST(HttpRequest, PostWithoutArgumentsSendsNoBodyAndAFormType) {
    const RecordingInternetClient client = run(quote_url, {.method = method_post});
    ASSERT_EQ(client.sends.size(), 1U);
    EXPECT_EQ(client.requests[0].verb, "POST");
    EXPECT_EQ(client.sends[0].headers,
              completed_block(quote_url) + "\r\nContent-Type: application/x-www-form-urlencoded");
    EXPECT_TRUE(client.sends[0].body_is_null);
    EXPECT_TRUE(client.sends[0].body.empty());
}

TEST(HttpRequest, BodyBytesWinOverBodyText) {
    struct Row {
        const char* name;
        RequestOptions options;
        ByteBuffer body;
    };
    // Zero bytes inside and at the end, and a 0xFF byte, so the equality shows all four bytes
    // reach the client unchanged.
    const ByteBuffer binary = {0x00, 0x01, 0xFF, 0x00};
    // post_bytes, when set, is sent instead of post_text; a GET sends neither.
    const Row rows[] = {
        {"text only", {.method = method_post, .post_text = "a=1"}, bytes("a=1")},
        {"bytes win", {.method = method_post, .post_text = "a=1", .post_bytes = binary}, binary},
        {"bytes with PUT", {.method = method_put, .post_bytes = binary}, binary},
        {"GET ignores both", {.post_text = "a=1", .post_bytes = binary}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RecordingInternetClient client = run(quote_url, row.options);
        ASSERT_EQ(client.sends.size(), 1U);
        EXPECT_EQ(client.sends[0].body, row.body);
    }
}

TEST(HttpRequest, AgentComesFromTheCallersUserAgentLine) {
    struct Row {
        const char* name;
        std::string extra_headers;
        std::string agent;
        std::string sent_line;
    };
    // The agent is the value of the caller's User-Agent line, matched without regard to case and
    // trimmed, while the line itself stays in the block with its name capitalised and its value as
    // written, blanks included.
    const Row rows[] = {
        {"no line: default agent", "", default_agent, ""},
        {"exact spelling", "User-Agent: Test/1.0", "Test/1.0", "User-Agent: Test/1.0"},
        {"lower case, only line", "user-agent: Test", "Test", "User-Agent: Test"},
        {"among other lines, trimmed", "Accept: x\r\nUser-Agent:   Spaced  \r\nX-B: y", "Spaced",
         "User-Agent:   Spaced  "},
        // Only the agent's own line is read: no other header and no line
        // break may become part of the agent.
        {"lower case after another line", "Accept: x\r\nuser-agent: Test\r\nX-B: y", "Test",
         "User-Agent: Test"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RecordingInternetClient client = run(quote_url, {.extra_headers = row.extra_headers});
        ASSERT_EQ(client.sends.size(), 1U);
        EXPECT_EQ(client.opens[0].agent, row.agent);
        if (!row.sent_line.empty()) {
            EXPECT_NE(client.sends[0].headers.find(row.sent_line), std::string::npos)
                << client.sends[0].headers;
        }
    }
}

TEST(HttpRequest, ProxyModes) {
    struct Row {
        const char* name;
        std::string url;
        std::string proxy;
        AccessType access;
        std::string passed;
    };
    // No proxy gives direct access; with one, an https URL passes the proxy text as given, while
    // an http URL prefixes it with "http=".
    const Row rows[] = {
        {"direct", quote_url, "", AccessType::direct, ""},
        {"https keeps the proxy", "https://h.example/", "127.0.0.1:3128", AccessType::proxy,
         "127.0.0.1:3128"},
        {"http names the scheme", quote_url, "127.0.0.1:3128", AccessType::proxy,
         "http=127.0.0.1:3128"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RecordingInternetClient client = run(row.url, {.proxy = row.proxy});
        ASSERT_EQ(client.opens.size(), 1U);
        EXPECT_EQ(client.opens[0].access, row.access);
        EXPECT_EQ(client.opens[0].proxy, row.passed);
    }
}

TEST(HttpRequest, HeaderBlockIsCompletedThenNormalised) {
    const std::string url = "http://h.example/x";
    const std::string tail = "\r\nAccept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn";
    struct Row {
        const char* name;
        RequestOptions options;
        std::string block;
    };
    // Completion adds Accept and Referer only when their names are absent, and the names are
    // searched for anywhere in the block, so "Accept:" inside a value suppresses the Accept line.
    // Lines lacking ": " are dropped, normalisation still runs with completion off, and an unset
    // complete_headers acts as true.
    const Row rows[] = {
        {"caller's line first, names capitalised",
         {.extra_headers = "x-my-header: v"},
         "X-My-Header: v" + tail},
        {"line without a blank after the colon dropped",
         {.extra_headers = "X-A:1"},
         completed_block(url)},
        {"caller's Accept and Referer kept",
         {.extra_headers = "accept: text/html\r\nreferer: http://r/"},
         "Accept: text/html\r\nReferer: http://r/\r\nAccept-Language: zh-cn"},
        {"names are found anywhere in the block",
         {.extra_headers = "X-Note: Accept:none"},
         "X-Note: Accept:none\r\nReferer: " + url + "\r\nAccept-Language: zh-cn"},
        {"POST keeps the caller's Content-Type",
         {.method = method_post, .extra_headers = "content-type: text/plain"},
         "Content-Type: text/plain" + tail},
        {"completion off, nothing given", {.complete_headers = false}, ""},
        {"completion off, normalised still",
         {.extra_headers = "x-a: 1\r\nbad", .complete_headers = false},
         "X-A: 1"},
        {"completion on when asked for", {.complete_headers = true}, completed_block(url)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RecordingInternetClient client = run(url, row.options);
        ASSERT_EQ(client.sends.size(), 1U);
        EXPECT_EQ(client.sends[0].headers, row.block);
    }
}

TEST(HttpRequest, CookieLineIsAddedAfterNormalisation) {
    const std::string url = "http://h.example/x";
    struct Row {
        const char* name;
        RequestOptions options;
        std::string block;
    };
    // The Cookie line is appended after normalisation, so its text goes out as given ("b: 2" is
    // not read as a header), a leading "Cookie: " is not doubled, an empty cookie text adds no
    // line, and with completion off the block starts with the line break.
    const Row rows[] = {
        {"plain cookies", {.cookies = "a=1"}, completed_block(url) + "\r\nCookie: a=1"},
        {"a whole cookie line",
         {.cookies = "Cookie: a=1"},
         completed_block(url) + "\r\nCookie: a=1"},
        {"sent unchanged",
         {.cookies = "a=1; b: 2"},
         completed_block(url) + "\r\nCookie: a=1; b: 2"},
        {"given empty: no line", {.cookies = ""}, completed_block(url)},
        {"completion off", {.cookies = "a=1", .complete_headers = false}, "\r\nCookie: a=1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RecordingInternetClient client = run(url, row.options);
        ASSERT_EQ(client.sends.size(), 1U);
        EXPECT_EQ(client.sends[0].headers, row.block);
    }
}

TEST(HttpRequest, EarlyFailureClosesExactlyWhatWasOpened) {
    struct Row {
        const char* name;
        bool fail_open;
        bool fail_connect;
        bool fail_request;
        std::vector<std::string> calls;
        std::vector<InternetHandle> closed;
    };
    const Row rows[] = {
        {"client", true, false, false, {"open"}, {}},
        {"connection", false, true, false, {"open", "connect", "close"}, {0x11}},
        {"request",
         false,
         false,
         true,
         {"open", "connect", "open_request", "close", "close"},
         {0x22, 0x11}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingInternetClient client;
        // null_handle makes the matching open fail; the other handles get distinct values so the
        // closed list shows which ones were released.
        client.internet_handle = row.fail_open ? null_handle : 0x11;
        client.connection_handle = row.fail_connect ? null_handle : 0x22;
        client.request_handle = row.fail_request ? null_handle : 0x33;
        client.body = bytes("never read");
        client.head = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\n\r\n";
        // Preset texts reveal any write: a failed request must leave both untouched.
        std::string returned_cookies = "earlier cookies";
        std::string returned_headers = "earlier head";

        const ByteBuffer body = http_request(client, quote_url,
                                             {.cookies = "b=2",
                                              .returned_cookies = &returned_cookies,
                                              .returned_headers = &returned_headers});

        EXPECT_TRUE(body.empty());
        EXPECT_EQ(client.calls, row.calls);
        // Only handles that were opened are closed, in reverse order; a failed open is never
        // closed and the calls stop at the failure.
        EXPECT_EQ(client.closed, row.closed);
        EXPECT_EQ(returned_cookies, "earlier cookies");
        EXPECT_EQ(returned_headers, "earlier head");
    }
}

// A URL longer than any server takes (a quote request for a "code" of
// megabytes) fails before anything is opened; one at the bound is sent whole.
TEST(HttpRequest, AUrlBeyondTheBoundFailsAtOnce) {
    const std::string head = "http://h.example/list=s_sh";
    const std::string at_bound = head + std::string(max_url_bytes - head.size(), '6');
    const struct {
        const char* name;
        std::string url;
        bool sent;
    } rows[] = {
        {"at the bound", at_bound, true},
        {"a byte beyond it", at_bound + "6", false},
        {"a megabyte", head + std::string(1 << 20, '6'), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingInternetClient client;
        client.body = bytes("var hq_str_s_sh6=\"x,1\";");
        client.head = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\n\r\n";
        std::string returned_headers = "earlier head";

        const ByteBuffer body =
            http_request(client, row.url, {.returned_headers = &returned_headers});

        if (row.sent) {
            EXPECT_EQ(body, client.body);
            ASSERT_EQ(client.requests.size(), 1U);
            EXPECT_EQ(client.requests[0].object_path, row.url.substr(16));
            ASSERT_EQ(client.sends.size(), 1U);
            EXPECT_EQ(client.sends[0].headers, completed_block(row.url));
        } else {
            EXPECT_TRUE(body.empty());
            // Not even open is called, so nothing needs closing.
            EXPECT_TRUE(client.calls.empty());
            EXPECT_EQ(returned_headers, "earlier head");
        }
    }
}

TEST(HttpRequest, BodyIsReadWholeInPiecesOf1024Bytes) {
    ByteBuffer expected;
    // 2500 bytes with a zero at each index divisible by 7, so a read that stopped at a zero byte
    // would show.
    for (int i = 0; i < 2500; ++i) {
        expected.push_back(static_cast<unsigned char>(i % 7 == 0 ? 0 : i % 251));
    }
    RecordingInternetClient client;
    client.body = expected;

    EXPECT_EQ(http_request(client, quote_url), expected);
    // 1024 + 1024 + 452 bytes, then a fourth read that gives nothing.
    EXPECT_EQ(client.read_capacities, (std::vector<std::size_t>{1024, 1024, 1024, 1024}));

    RecordingInternetClient trickle;
    trickle.body = expected;
    // The client hands out at most 300 bytes per read whatever capacity is asked: 8 reads of 300
    // and one of 100 make 2500.
    trickle.most_per_read = 300;
    EXPECT_EQ(http_request(trickle, quote_url), expected);
    EXPECT_EQ(trickle.read_capacities.size(), 10U); // 9 pieces, then the end
}

TEST(HttpRequest, ReturnsTheHeadAndGathersItsCookies) {
    struct Row {
        const char* name;
        std::string head;
        std::string cookies;
    };
    // Only lines named exactly "Set-Cookie", in this case and followed by a blank, count; each
    // item is cut at its first ";" and trimmed at both ends, keeping inner blanks, and items are
    // joined by "; ".
    const Row rows[] = {
        {"attributes cut off, exact name only",
         "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n"
         "set-cookie: c=3\r\nContent-Type: text/plain\r\n\r\n",
         "a=1; b=2"},
        {"no Set-Cookie line", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", ""},
        {"item trimmed", "HTTP/1.1 200 OK\r\nSet-Cookie:  s = x ;HttpOnly\r\n\r\n", "s = x"},
        {"name needs the blank", "HTTP/1.1 200 OK\r\nSet-Cookie:a=1\r\n\r\n", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingInternetClient client;
        client.head = row.head;
        std::string returned_cookies = "stale";
        std::string returned_headers;
        http_request(
            client, quote_url,
            {.returned_cookies = &returned_cookies, .returned_headers = &returned_headers});
        EXPECT_EQ(returned_headers, row.head);
        // returned_cookies is overwritten, so "stale" becomes empty when the head has no cookie.
        EXPECT_EQ(returned_cookies, row.cookies);
    }
}

TEST(HttpRequest, HeadThatDoesNotFitLeavesTheSpaces) {
    struct Row {
        const char* name;
        std::size_t head_size;
        bool fits;
    };
    // The head must fit together with its closing NUL byte.
    const Row rows[] = {{"4999 bytes fit", 4999, true},
                        {"5000 bytes do not", 5000, false},
                        {"6000 bytes do not", 6000, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The prefix is 17 + 17 + 7 = 41 bytes; the padding makes the head head_size bytes in all,
        // e.g. 4999 - 41 - 4 = 4954 'p's before the closing "\r\n\r\n".
        std::string head = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nX-Pad: ";
        head += std::string(row.head_size - head.size() - 4, 'p') + "\r\n\r\n";
        RecordingInternetClient client;
        client.head = head;
        client.body = bytes("still here");
        std::string returned_cookies = "stale";
        std::string returned_headers;

        const ByteBuffer body = http_request(
            client, quote_url,
            {.returned_cookies = &returned_cookies, .returned_headers = &returned_headers});

        EXPECT_EQ(body, bytes("still here"));
        // When the head does not fit, returned_headers holds 5000 blanks instead of it and no
        // cookies are gathered, yet the body is still returned.
        EXPECT_EQ(returned_headers, row.fits ? head : std::string(5000, ' '));
        EXPECT_EQ(returned_cookies, row.fits ? "a=1" : "");
    }
}

TEST(HttpRequest, GivenCookiesAreMergedWithTheReturnedOnes) {
    const std::string head =
        "HTTP/1.1 200 OK\r\nSet-Cookie: b=3; path=/\r\nSet-Cookie: a=deleted\r\n\r\n";
    struct Row {
        const char* name;
        RequestOptions options;
        std::optional<std::string> head;
        std::string cookies;
    };
    // Given cookies, even empty, merge by default: the returned items come first, "=deleted"
    // removes a name, blanks go and the first item of a name wins, e.g. "a=1; b=2; c = 4" with
    // "b=3; a=deleted" gives "b=3; c=4". With no cookies given, or merge_cookies false, the
    // returned items are passed on raw.
    const Row rows[] = {
        {"merged", {.cookies = "a=1; b=2; c = 4"}, head, "b=3; c=4"},
        {"not given: not merged", {}, head, "b=3; a=deleted"},
        {"merging switched off",
         {.cookies = "a=1", .merge_cookies = false},
         head,
         "b=3; a=deleted"},
        {"merging asked for", {.cookies = "c=4", .merge_cookies = true}, head, "b=3; c=4"},
        {"given empty still merges",
         {.cookies = ""},
         "HTTP/1.1 200 OK\r\nSet-Cookie: x = 1\r\n\r\n",
         "x=1"},
        {"no head: the given cookies cleaned", {.cookies = "a = 1; a=2"}, std::nullopt, "a=1"},
        {"no head, nothing given", {}, std::nullopt, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingInternetClient client;
        // head is optional, so a row can have the client give no head at all.
        client.head = row.head;
        std::string returned_cookies = "stale";
        RequestOptions options = row.options;
        options.returned_cookies = &returned_cookies;
        http_request(client, quote_url, options);
        EXPECT_EQ(returned_cookies, row.cookies);
    }
}

} // namespace
} // namespace zorvane::http
