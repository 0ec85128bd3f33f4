// The cases of the client contract; see client_contract.h.

#include "http/client_contract.h"

#include "http/http_request.h"
#include "support/environment.h"
#include "support/loopback_server.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

namespace zorvane::http {
namespace {

using test::BlackHolePort;
using test::Ending;
using test::http_reply;
using test::LoopbackServer;
using test::RefusingPort;
using test::ScriptedReply;

// This is the User-Agent line expected on the wire for every request that http_request sends.
const std::string plain_agent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
// A returned_headers Text holds this after an exchange whose head was not written, even when the
// Text held other text before the call.
const Text untouched_head(5000, ' ');

std::string text_of(const ByteBuffer& body) {
    return std::string(body.begin(), body.end());
}

std::string host_of(const LoopbackServer& server) {
    return "127.0.0.1:" + std::to_string(server.port());
}

// The request line of the index-th request the server saw.
std::string request_line(const LoopbackServer& server, std::size_t index) {
    // An index past the requests the server saw gives an empty string, so the comparison fails
    // instead of the index throwing.
    const auto requests = server.requests();
    if (index >= requests.size()) {
        return {};
    }
    // If the request holds no CRLF, find returns npos and the whole request is returned.
    return requests[index].substr(0, requests[index].find("\r\n"));
}

// The lines http_request adds with header completion on, for `url`.
std::string completed_lines(const std::string& url) {
    // The order and spelling of these lines matter, because the tests compare whole requests byte
    // for byte.
    return "Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn\r\n";
}

// The program's own request, the plain GET of a quote, is the same on every
// system, byte for byte.
TEST_P(ClientContract, PlainGetGoesOutByteForByte) {
    LoopbackServer server(http_reply("200 OK", "ok"));
    const auto client = make_client();
    const std::string url = server.url("/list=s_sh600000");

    EXPECT_EQ(text_of(http_request(*client, url)), "ok");

    ASSERT_EQ(server.requests().size(), 1U);
    // The whole request is compared, so any extra header, a different order or a body on a GET
    // fails the test.
    EXPECT_EQ(server.requests()[0], "GET /list=s_sh600000 HTTP/1.1\r\n"
                                    "Host: " +
                                        host_of(server) +
                                        "\r\n"
                                        "User-Agent: " +
                                        plain_agent + "\r\n" + completed_lines(url) + "\r\n");
}

// The head is compared against what the parameter says its system writes for this method, path,
// host, agent, extra lines and body length. Here the body length is 1 048 577 bytes.
TEST_P(ClientContract, PostCarriesOnlyTheRoutinesHeadersAndTheBodyLength) {
    LoopbackServer server(http_reply("200 OK", "done"));
    const auto client = make_client();
    const std::string url = server.url("/form");
    // Over 1 MiB, where a client might ask for "Expect: 100-continue" by itself.
    const std::string long_body((1 << 20) + 1, 'x');

    EXPECT_EQ(text_of(http_request(*client, url, {.method = method_post, .post_text = long_body})),
              "done");

    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    const std::string& sent = requests[0];
    // The offset 4 skips the blank line, so head_end is where the body starts.
    const std::size_t head_end = sent.find("\r\n\r\n") + 4;
    EXPECT_EQ(sent.substr(0, head_end),
              GetParam().head_on_the_wire(
                  {"POST", "/form", host_of(server), plain_agent,
                   completed_lines(url) + "Content-Type: application/x-www-form-urlencoded\r\n",
                   long_body.size()}));
    // Writing the comparison as == inside EXPECT_TRUE keeps a failure from printing two strings of
    // over a megabyte each.
    EXPECT_TRUE(sent.substr(head_end) == long_body);
}

TEST_P(ClientContract, NoHeaderOfTheClientsOwnBeyondItsWireLinesWithoutCompletion) {
    LoopbackServer server(http_reply("200 OK", ""));
    const auto client = make_client();

    // Without header completion neither the completed lines nor a Content-Type are expected. The
    // head's only extras are the wire lines for a 3-byte body.
    http_request(*client, server.url("/put"),
                 {.method = method_put, .post_text = "a=1", .complete_headers = false});

    ASSERT_EQ(server.requests().size(), 1U);
    EXPECT_EQ(server.requests()[0],
              GetParam().head_on_the_wire({"PUT", "/put", host_of(server), plain_agent, "", 3}) +
                  "a=1");
}

// Each byte that can't stand in a request line becomes % followed by two upper-case hex digits of
// its value. For example, a space becomes %20 and the byte 0x01 becomes %01.
TEST_P(ClientContract, BytesThatCannotStandInARequestLineArePercentEncoded) {
    LoopbackServer server(http_reply("200 OK", ""));
    const auto client = make_client();

    http_request(*client, server.url("/list=s_sh 600000"));
    http_request(*client, server.url("/list=s_\xb0\xa1\x01"));

    EXPECT_EQ(request_line(server, 0), "GET /list=s_sh%20600000 HTTP/1.1");
    EXPECT_EQ(request_line(server, 1), "GET /list=s_%B0%A1%01 HTTP/1.1");
}

TEST_P(ClientContract, RedirectIsFollowedAndTheFinalHeadReturned) {
    // The two scripted replies are served in order, one per request: first the 302, then the 200
    // at /final.
    LoopbackServer server({{http_reply("302 Found", "moved", "Location: /final\r\n")},
                           {http_reply("200 OK", "arrived", "X-Final: yes\r\n")}});
    const auto client = make_client();
    Text head;

    const ByteBuffer body =
        http_request(*client, server.url("/start"), {.returned_headers = &head});

    EXPECT_EQ(text_of(body), "arrived");
    // Only the final head comes back. Content-Length: 7 is the length of "arrived", and http_reply
    // adds the Connection line.
    EXPECT_EQ(head, "HTTP/1.1 200 OK\r\n"
                    "X-Final: yes\r\n"
                    "Content-Length: 7\r\n"
                    "Connection: close\r\n"
                    "\r\n");
    EXPECT_EQ(request_line(server, 0), "GET /start HTTP/1.1");
    EXPECT_EQ(request_line(server, 1), "GET /final HTTP/1.1");
}

TEST_P(ClientContract, RedirectIsNotFollowedWithNoRedirect) {
    LoopbackServer server({{http_reply("302 Found", "moved", "Location: /final\r\n")},
                           {http_reply("200 OK", "arrived")}});
    const auto client = make_client();
    Text head;

    const ByteBuffer body = http_request(*client, server.url("/start"),
                                         {.returned_headers = &head, .no_redirect = true});

    EXPECT_EQ(text_of(body), "moved");
    // The first 20 characters are the 302 status line. The next two show that Location is the
    // first header.
    EXPECT_EQ(head.substr(0, 22), "HTTP/1.1 302 Found\r\nLo");
    EXPECT_EQ(server.requests().size(), 1U);
}

// The two scopes use the same client, and each has a new server with the same script. With cookies
// given by the caller, only those cookies go on the redirected request. Without them, the cookie
// set by the 302 is sent along.
TEST_P(ClientContract, CookieSetByARedirectGoesAlongUnlessCookiesAreGiven) {
    const std::vector<ScriptedReply> script = {
        {http_reply("302 Found", "", "Set-Cookie: seen=1; path=/\r\nLocation: /final\r\n")},
        {http_reply("200 OK", "arrived")}};
    const auto client = make_client();
    {
        SCOPED_TRACE("cookies given by the caller");
        LoopbackServer server(script);
        Text returned;
        http_request(*client, server.url("/start"),
                     {.cookies = "mine=2", .returned_cookies = &returned});
        ASSERT_EQ(server.requests().size(), 2U);
        EXPECT_EQ(server.requests()[1].find("seen=1"), std::string::npos);
        EXPECT_NE(server.requests()[1].find("\r\nCookie: mine=2\r\n"), std::string::npos);
    }
    {
        SCOPED_TRACE("the client's own cookie handling");
        LoopbackServer server(script);
        http_request(*client, server.url("/start"));
        ASSERT_EQ(server.requests().size(), 2U);
        EXPECT_NE(server.requests()[1].find("\r\nCookie: seen=1\r\n"), std::string::npos);
    }
}

TEST_P(ClientContract, ChunkedBodyArrivesWhole) {
    const std::string first(1500, 'a');
    const std::string second(700, 'b');
    // Two chunks of 1500 and 700 bytes, then the zero chunk, must come back as one body of 2200
    // bytes.
    std::string reply =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    reply += "5dc\r\n" + first + "\r\n";  // 0x5dc = 1500
    reply += "2bc\r\n" + second + "\r\n"; // 0x2bc = 700
    reply += "0\r\n\r\n";
    LoopbackServer server(reply);
    const auto client = make_client();

    EXPECT_EQ(text_of(http_request(*client, server.url("/"))), first + second);
}

// An error status is a reply like any other: its body comes back.
TEST_P(ClientContract, RefusalComesBackWithItsBody) {
    LoopbackServer server(http_reply("403 Forbidden", "Kinsoku jikou desu!"));
    const auto client = make_client();
    Text head;

    EXPECT_EQ(
        text_of(http_request(*client, server.url("/list=s_sh600000"), {.returned_headers = &head})),
        "Kinsoku jikou desu!");
    // The 24 characters are exactly the status line with its CRLF.
    EXPECT_EQ(head.substr(0, 24), "HTTP/1.1 403 Forbidden\r\n");
}

TEST_P(ClientContract, HeadOverTheHeaderBufferIsNotReturnedButTheBodyIs) {
    // A 5100-byte header line pushes the head past the 5000 bytes that http_request reads it into.
    // The head stays as untouched_head while the body still arrives.
    LoopbackServer server(
        http_reply("200 OK", "body", "X-Long: " + std::string(5100, 'h') + "\r\n"));
    const auto client = make_client();
    Text head;

    EXPECT_EQ(text_of(http_request(*client, server.url("/"), {.returned_headers = &head})), "body");
    EXPECT_EQ(head, untouched_head);
}

TEST_P(ClientContract, CookiesAreGatheredFromTheHead) {
    LoopbackServer server(
        http_reply("200 OK", "", "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n"));
    const auto client = make_client();
    Text cookies = "stale";

    http_request(*client, server.url("/"), {.returned_cookies = &cookies});

    // Each Set-Cookie gives its name=value without attributes such as path, joined with "; ". The
    // stale text is replaced.
    EXPECT_EQ(cookies, "a=1; b=2");
}

// The client's own calls for one GET of 127.0.0.1:`port`; gives last_error()
// after the send and after the first read, which must agree.
std::uint32_t failure_reason(InternetClient& client, int port) {
    // The request is made by hand here, so its error codes can be read directly. The send must
    // fail, the first read must return 0 with the same last_error, and closing the request must
    // set last_error back to 0.
    const InternetHandle internet = client.open("agent", AccessType::direct, "");
    const InternetHandle connection = client.connect(internet, "127.0.0.1", port);
    const InternetHandle request = client.open_request(connection, "GET", "/", "HTTP/1.1",
                                                       flag_reload | flag_ignore_redirect_to_https);
    EXPECT_FALSE(client.send_request(request, "Accept: */*", nullptr, 0));
    const std::uint32_t after_send = client.last_error();
    unsigned char piece[16];
    EXPECT_EQ(client.read(request, piece, sizeof piece), 0U);
    EXPECT_EQ(client.last_error(), after_send) << "a read after a failed exchange repeats why";
    client.close(request);
    EXPECT_EQ(client.last_error(), 0U) << "closing succeeded";
    client.close(connection);
    client.close(internet);
    return after_send;
}

// Every way an exchange can fail, from a refused connection to services that
// stall, drip, reset, loop or flood, ends within the client's time-outs with
// an empty body, no head and no cookies, and says why it failed.
TEST_P(ClientContract, FailedExchangesGiveNothingAndTellWhy) {
    // These limits keep the time-out rows short. The drip-fed body row sends 100 bytes at 20 ms
    // each, about 2 s, which is far past the 400 ms total. The bound of 1000 bytes makes the
    // 1001-byte and 2000-byte bodies too large.
    const ClientLimits small{
        .connect_timeout_ms = 200, .total_timeout_ms = 400, .max_body_bytes = 1000};
    // The chunk size 7d0 is 2000 in hexadecimal, twice the body bound.
    const std::string chunked_2000 =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7d0\r\n" + std::string(2000, 'c') +
        "\r\n0\r\n\r\n";
    const std::string chunked_head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string head_of_100 = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
    enum class Where { server, refusing, black_hole };
    struct Row {
        const char* name;
        Where where;
        ScriptedReply reply;
        std::uint32_t reason; // last_error() after the send
    };
    // A drip is sent byte by byte, drip_ms apart. The reason column is the default for every
    // client, and a client's own_reasons can replace it by row name.
    const Row rows[] = {
        {"connection refused", Where::refusing, {}, error_cannot_connect},
        {"connection that never stands", Where::black_hole, {}, error_timeout},
        {"reply cut mid-body", Where::server, {head_of_100 + "only a part"}, 12030},
        {"reply cut mid-head", Where::server, {"HTTP/1.1 200 OK\r\nContent-Len"}, 12152},
        {"silent server against the time-out", Where::server, {"", true}, error_timeout},
        {"announced body over the bound",
         Where::server,
         {http_reply("200 OK", std::string(1001, 'x'))},
         12152},
        {"chunked body over the bound", Where::server, {chunked_2000}, 12152},
        {"garbage instead of a head", Where::server, {"\x01\x02 not http at all\r\n\r\n"}, 12152},
        {"stall after the head",
         Where::server,
         {.bytes = head_of_100 + "a few", .ending = Ending::hold},
         error_timeout},
        {"drip-fed body",
         Where::server,
         {.bytes = head_of_100, .drip = std::string(100, 'd'), .drip_ms = 20},
         error_timeout},
        {"drip-fed head",
         Where::server,
         {.drip = "HTTP/1.1 200 OK\r\nX-Slow: " + std::string(100, 's'), .drip_ms = 20},
         error_timeout},
        {"reset in the middle of the body",
         Where::server,
         {.bytes = head_of_100 + std::string(50, 'r'), .ending = Ending::reset},
         12031},
        {"chunk size that is not hexadecimal",
         Where::server,
         {chunked_head + "zz\r\nabc\r\n0\r\n\r\n"},
         12031},
        {"chunk size beyond any integer",
         Where::server,
         {chunked_head + std::string(40, 'f') + "\r\nabc\r\n0\r\n\r\n"},
         12031},
        {"negative chunk size", Where::server, {chunked_head + "-5\r\nabc\r\n0\r\n\r\n"}, 12031},
        {"chunk longer than its size says",
         Where::server,
         {chunked_head + "2\r\nabcdef\r\n0\r\n\r\n"},
         12031},
        {"redirect loop",
         Where::server,
         {http_reply("302 Found", "again", "Location: /loop\r\n")},
         12156},
        {"300 KB header line",
         Where::server,
         {http_reply("200 OK", "body", "X-Long: " + std::string(300'000, 'h') + "\r\n")},
         12152},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint32_t> reasons = {row.reason};
        // A client may list its own numbers for a row. An empty list means the row is not a
        // failure on that client, so it is noted and skipped.
        if (const auto own = GetParam().own_reasons.find(row.name);
            own != GetParam().own_reasons.end()) {
            reasons = own->second.numbers;
            if (reasons.empty()) {
                std::printf("[ NOTE     ] %s: not a failure for %s: %s\n", row.name,
                            GetParam().name.c_str(), own->second.why.c_str());
                continue;
            }
        }
        // Each row gets a new client with the small limits, so no state carries from one failing
        // exchange to the next.
        const auto client = make_client(small);
        // Only the listener named by the row's Where is created, in the switch below. All three
        // are destroyed at the end of the iteration.
        std::optional<LoopbackServer> server;
        std::optional<RefusingPort> refusing;
        std::optional<BlackHolePort> black_hole;
        int port = 0;
        switch (row.where) {
        case Where::server:
            port = server.emplace(std::vector<ScriptedReply>{row.reply}).port();
            break;
        case Where::refusing:
            port = refusing.emplace().port();
            break;
        case Where::black_hole:
            port = black_hole.emplace().port();
            break;
        }
        Text head;
        // Cookies starts as "stale", so the check that it ends empty proves that a failed exchange
        // clears it. Head must end as untouched_head.
        Text cookies = "stale";

        const ByteBuffer body =
            http_request(*client, "http://127.0.0.1:" + std::to_string(port) + "/",
                         {.returned_cookies = &cookies, .returned_headers = &head});

        EXPECT_TRUE(body.empty());
        EXPECT_EQ(head, untouched_head);
        EXPECT_EQ(cookies, "");
        // AnyOfArray accepts any number in the list, so a client may give one of several reasons
        // for the same failure.
        EXPECT_THAT(failure_reason(*client, port), ::testing::AnyOfArray(reasons));
    }
}

// The program asks for quotes several times a second for as long as it runs,
// and a request to a service that is down ends at once: every request ends as
// its own, and none leaves behind anything that trips a later one (a handle,
// a thread, a buffer).
TEST_P(ClientContract, ManyRequestsInARowEachEndAsTheirOwn) {
    LoopbackServer server(http_reply("200 OK", "ok"));
    RefusingPort refusing;
    const auto client = make_client();
    const std::string answered_url = server.url("/list=s_sh600000");
    const std::string refused_url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";
    // The 1500 rounds alternate a refused request with an answered one on the same client.
    constexpr int rounds = 1500;
    int answered = 0;
    int refused = 0;
    for (int i = 0; i < rounds; ++i) {
        refused += http_request(*client, refused_url).empty() ? 1 : 0;
        answered += text_of(http_request(*client, answered_url)) == "ok" ? 1 : 0;
    }
    EXPECT_EQ(refused, rounds);
    EXPECT_EQ(answered, rounds);
    // Exactly one server request per round shows that no answered request was sent twice or lost.
    EXPECT_EQ(server.requests().size(), std::size_t{rounds});
}

// A request given up on at its time-out may go on out of sight (a client
// may leave it to a thread of its own), but every later request gets its own
// reply, whole and in time, whatever becomes of the one given up on: it
// neither waits behind it nor gets anything of its reply, also while that
// reply is still arriving.
TEST_P(ClientContract, RequestsAfterOneGivenUpOnGetTheirOwnReplies) {
    // With one second for each request, the drip at 25 ms per byte below is given up on long
    // before its reply is complete.
    const auto client = make_client({.connect_timeout_ms = 1000, .total_timeout_ms = 1000});
    const std::string second = http_reply("200 OK", "fresh", "X-Which: second\r\n");
    // Each later reply takes some 100 ms to arrive, so that ten of them span
    // much of the time in which the late reply below comes in.
    const ScriptedReply later = {.bytes = second.substr(0, second.size() - 2),
                                 .drip = second.substr(second.size() - 2),
                                 .drip_ms = 50};
    // later_requests is how many requests follow the one given up on, each to the answering
    // server.
    struct Row {
        const char* name;
        ScriptedReply given_up_on;
        int later_requests;
    };
    const Row rows[] = {
        {"silent service", {"", true}, 2},
        {"reply that arrives whole after the time-out, within some 2 s",
         {.drip = http_reply("200 OK", "stale", "X-Which: first\r\n"), .drip_ms = 25},
         10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own pair of servers. The late reply can only ever come from slow, and
        // the fresh one only from answering.
        LoopbackServer slow({row.given_up_on});
        LoopbackServer answering({later});
        Text head = "untouched";

        // The request given up on must give an empty body and leave head as untouched_head, not as
        // its initial "untouched".
        EXPECT_TRUE(http_request(*client, slow.url("/first"), {.returned_headers = &head}).empty());
        EXPECT_EQ(head, untouched_head);
        for (int i = 0; i < row.later_requests; ++i) {
            SCOPED_TRACE("later request " + std::to_string(i + 1));
            EXPECT_EQ(text_of(http_request(*client, answering.url("/second"),
                                           {.returned_headers = &head})),
                      "fresh");
            // X-Which: second shows that the head belongs to this request and not to the late
            // reply, which carries X-Which: first.
            EXPECT_NE(head.find("\r\nX-Which: second\r\n"), std::string::npos) << head;
        }
    }
}

// The program may end while a request it gave up on is still under way,
// against a service that never answers: it ends at once and cleanly, with
// the client destroyed first or not.
TEST_P(ClientContract, ProgramEndsWhileARequestGivenUpOnIsUnderWay) {
    // The threadsafe style runs each death-test child by re-executing the test binary, instead of
    // forking a process whose other threads are already running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LoopbackServer silent(std::vector<ScriptedReply>{{.silent = true}});
    // Both endings are tried: the client destroyed while its request may still be under way, and
    // the client left for process exit.
    for (const bool destroy_client : {true, false}) {
        SCOPED_TRACE(destroy_client ? "client destroyed" : "client left alone");
        // The child exits with 0 only when the request failed with an empty body and the exit
        // itself went through. The empty pattern accepts any stderr output.
        EXPECT_EXIT(
            {
                auto client = make_client({.connect_timeout_ms = 200, .total_timeout_ms = 300});
                const bool failed = http_request(*client, silent.url("/")).empty();
                if (destroy_client) {
                    client.reset();
                }
                std::exit(failed ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_P(ClientContract, SuccessLeavesNoErrorBehind) {
    // The first reply is silent and times out. The second one answers the hand-made request below.
    LoopbackServer server({{"", true}, {http_reply("200 OK", "fine")}});
    const auto client = make_client({.connect_timeout_ms = 200, .total_timeout_ms = 300});

    EXPECT_TRUE(http_request(*client, server.url("/")).empty());
    // The failed exchange inside http_request ends with its closing calls, so last_error must be 0
    // afterwards.
    EXPECT_EQ(client->last_error(), 0U) << "closing succeeded";
    const InternetHandle internet = client->open("agent", AccessType::direct, "");
    const InternetHandle connection = client->connect(internet, "127.0.0.1", server.port());
    const InternetHandle request =
        client->open_request(connection, "GET", "/", "HTTP/1.1", flag_reload);
    EXPECT_TRUE(client->send_request(request, "", nullptr, 0));
    EXPECT_EQ(client->last_error(), 0U);
    unsigned char piece[16];
    // The 4 bytes are "fine", the whole body, read in one piece.
    EXPECT_EQ(client->read(request, piece, sizeof piece), 4U);
    EXPECT_EQ(client->last_error(), 0U);
    client->close(request);
    client->close(connection);
    client->close(internet);
}

TEST_P(ClientContract, BodyAtTheBoundStillArrivesAndOneByteMoreFails) {
    const auto client = make_client({.max_body_bytes = 1000});
    struct Row {
        const char* name;
        std::string reply;
        std::size_t expected;
    };
    const Row rows[] = {
        {"at the bound", http_reply("200 OK", std::string(1000, 'x')), 1000},
        {"a byte over it", http_reply("200 OK", std::string(1001, 'x')), 0},
        {"a byte over it without a length",
         "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(1001, 'x'), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackServer server(row.reply);
        EXPECT_EQ(http_request(*client, server.url("/")).size(), row.expected);
    }
}

// The client on its own: the proxy text, the environment and the head buffer.
class ClientContractDirect : public ClientContract {
protected:
    // One GET of http://127.0.0.1:<target>/where through the client's calls.
    std::string get(AccessType access, const std::string& proxy) {
        // The send's result is ignored, so a failed exchange shows up here as an empty body. Reads
        // go in 4-byte pieces until one returns 0.
        const InternetHandle internet = client_->open("agent", access, proxy);
        const InternetHandle connection = client_->connect(internet, "127.0.0.1", target_.port());
        const InternetHandle request = client_->open_request(
            connection, "GET", "/where", "HTTP/1.1", flag_reload | flag_ignore_redirect_to_https);
        client_->send_request(request, "Accept: */*", nullptr, 0);
        unsigned char piece[4];
        std::string body;
        while (const std::size_t got = client_->read(request, piece, sizeof piece)) {
            body.append(reinterpret_cast<const char*>(piece), got);
        }
        client_->close(request);
        client_->close(connection);
        client_->close(internet);
        return body;
    }

    std::string proxy_address() const { return "127.0.0.1:" + std::to_string(proxy_.port()); }

    // Every test gets its own client and two servers, so the proxy's recorded requests come only
    // from that test.
    std::unique_ptr<InternetClient> client_ = make_client();
    LoopbackServer target_{http_reply("200 OK", "from the target")};
    LoopbackServer proxy_{http_reply("200 OK", "from the proxy")};
};

TEST_P(ClientContractDirect, ProxyTextChoosesTheProxyByScheme) {
    struct Row {
        const char* name;
        AccessType access;
        std::string proxy;
        std::string expected;
    };
    const std::string p = proxy_address();
    // The https entry of the list points at port 1, which is never used for an http URL. If it
    // were used, the request would not return "from the proxy".
    const Row rows[] = {
        {"direct ignores the text", AccessType::direct, p, "from the target"},
        {"one proxy for every scheme", AccessType::proxy, p, "from the proxy"},
        {"http= form", AccessType::proxy, "http=" + p, "from the proxy"},
        {"only an https proxy", AccessType::proxy, "https=" + p, "from the target"},
        {"a list", AccessType::proxy, "https=127.0.0.1:1 http=" + p, "from the proxy"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(get(row.access, row.proxy), row.expected);
    }
    const auto through_proxy = proxy_.requests();
    ASSERT_FALSE(through_proxy.empty());
    // Through a proxy, the request line carries the absolute URL of the target, and no
    // Proxy-Connection header is added.
    EXPECT_EQ(through_proxy[0].substr(0, through_proxy[0].find("\r\n")),
              "GET http://127.0.0.1:" + std::to_string(target_.port()) + "/where HTTP/1.1");
    EXPECT_EQ(through_proxy[0].find("Proxy-Connection"), std::string::npos);
}

TEST_P(ClientContractDirect, ProxyInTheEnvironmentIsNotUsed) {
    const std::string p = "http://" + proxy_address();
    std::string body;
    {
        // The four variables are set only for this block. A direct GET with empty proxy text must
        // still go straight to the target.
        const test::ScopedEnvironment proxies(
            {{"http_proxy", p}, {"HTTP_PROXY", p}, {"ALL_PROXY", p}, {"all_proxy", p}});
        body = get(AccessType::direct, "");
    }
    EXPECT_EQ(body, "from the target");
    EXPECT_TRUE(proxy_.requests().empty());
}

TEST_P(ClientContractDirect, RawHeadIsWrittenOnlyWhenItFits) {
    const InternetHandle internet = client_->open("agent", AccessType::direct, "");
    const InternetHandle connection = client_->connect(internet, "127.0.0.1", target_.port());
    const InternetHandle request =
        client_->open_request(connection, "GET", "/", "HTTP/1.1", flag_reload);
    ASSERT_TRUE(client_->send_request(request, "", nullptr, 0));
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 15\r\nConnection: close\r\n\r\n";

    // A buffer exactly as long as the head has no room for the NUL. The call must fail, leave the
    // buffer unchanged and set length to the size it needs, which is head.size() + 1.
    std::string buffer(head.size(), '#');
    std::size_t length = buffer.size(); // one byte short: no room for the NUL
    EXPECT_FALSE(client_->query_raw_headers(request, buffer.data(), length));
    EXPECT_EQ(buffer, std::string(head.size(), '#'));
    EXPECT_EQ(length, head.size() + 1);

    buffer.assign(head.size() + 1, '#');
    length = buffer.size();
    // With one more byte the head is written with its NUL. length then counts the head without the
    // NUL.
    EXPECT_TRUE(client_->query_raw_headers(request, buffer.data(), length));
    EXPECT_EQ(buffer, head + '\0');
    EXPECT_EQ(length, head.size());

    client_->close(request);
    client_->close(connection);
    client_->close(internet);
}

// A handle stays usable until it is closed itself, whatever was closed
// before it: closing a request's parents first does not take it along.
TEST_P(ClientContractDirect, RequestOutlivesItsClosedParents) {
    const InternetHandle internet = client_->open("agent", AccessType::direct, "");
    const InternetHandle connection = client_->connect(internet, "127.0.0.1", target_.port());
    const InternetHandle request =
        client_->open_request(connection, "GET", "/", "HTTP/1.1", flag_reload);
    // The parents are closed before the request has been sent at all.
    client_->close(internet);
    client_->close(connection);
    EXPECT_EQ(client_->last_error(), 0U);

    EXPECT_TRUE(client_->send_request(request, "", nullptr, 0));
    unsigned char piece[64];
    const std::size_t got = client_->read(request, piece, sizeof piece);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece), got), "from the target");
    client_->close(request);
    EXPECT_EQ(client_->last_error(), 0U);
    // A second close of the same handle fails with error_invalid_handle.
    client_->close(request);
    EXPECT_EQ(client_->last_error(), error_invalid_handle) << "closed only once";
}

TEST_P(ClientContractDirect, UnusableArgumentsGiveNoHandle) {
    const InternetHandle internet = client_->open("agent", AccessType::direct, "");
    // Each call is refused with null_handle: a null internet handle, an empty host, a host with
    // path and query characters, and a port above 65535.
    EXPECT_EQ(client_->connect(null_handle, "127.0.0.1", 80), null_handle);
    EXPECT_EQ(client_->connect(internet, "", 80), null_handle);
    EXPECT_EQ(client_->connect(internet, "evil.test/x?", 80), null_handle);
    EXPECT_EQ(client_->connect(internet, "127.0.0.1", 70000), null_handle);
    const InternetHandle connection = client_->connect(internet, "127.0.0.1", target_.port());
    ASSERT_NE(connection, null_handle);
    // A request needs a connection handle, not an internet handle. A method that carries its own
    // request line and CRLF is also refused.
    EXPECT_EQ(client_->open_request(internet, "GET", "/", "HTTP/1.1", 0), null_handle);
    EXPECT_EQ(client_->open_request(connection, "GET /x HTTP/1.1\r\n", "/", "HTTP/1.1", 0),
              null_handle);
    client_->close(connection);
    client_->close(internet);
    // None of the refused calls may have reached the target.
    EXPECT_TRUE(target_.requests().empty());
}

// The client's name becomes the suffix of each instantiated test's name.
std::string client_name(const ::testing::TestParamInfo<ClientUnderTest>& info) {
    return info.param.name;
}

// Both suites run once for each entry that clients_under_test returns.
INSTANTIATE_TEST_SUITE_P(Clients, ClientContract, ::testing::ValuesIn(clients_under_test()),
                         client_name);
INSTANTIATE_TEST_SUITE_P(Clients, ClientContractDirect, ::testing::ValuesIn(clients_under_test()),
                         client_name);

} // namespace
} // namespace zorvane::http
