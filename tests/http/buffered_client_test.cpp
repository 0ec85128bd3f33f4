// The reply both systems' clients keep for a request: what read() and
// query_raw_headers() hand out before a send, after a whole reply, after a
// failed exchange, and after a send that failed where one had succeeded.

#include "http/buffered_client.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace zorvane::http {
namespace {

// The 11 in Content-Length matches the 11 bytes of body below. read_all checks any head it gets
// back against this exact text, so a client that adds, drops or reorders a byte of it fails every
// row that expects a head.
const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n";
const std::string body = "hello world";

struct Outcome {
    std::string body;         // read in pieces of 4 bytes until a read gives 0
    std::uint32_t read_error; // last_error of the read that gave 0
    bool head_written;        // query_raw_headers with room to spare
    std::uint32_t head_error; // its last_error
};

// The read loop stops at the first read that returns 0. Each call overwrites outcome.read_error,
// so the value kept is the one from that closing read. For "hello world" the reads return 4, 4, 3
// and then 0.
Outcome read_all(BufferedReply& reply) {
    Outcome outcome{};
    unsigned char piece[4];
    while (const std::size_t got = reply.read(piece, sizeof piece, outcome.read_error)) {
        outcome.body.append(reinterpret_cast<const char*>(piece), got);
    }
    char buffer[5000];
    // length goes in as the buffer's capacity of 5000 bytes. After a success it holds the head's
    // length without the NUL, which is why buffer[length] is checked for '\0'.
    std::size_t length = sizeof buffer;
    outcome.head_written = reply.query_raw_headers(buffer, length, outcome.head_error);
    if (outcome.head_written) {
        EXPECT_EQ(std::string(buffer, length), head);
        EXPECT_EQ(buffer[length], '\0');
    }
    return outcome;
}

// Each row starts from a new BufferedReply and runs its exchanges. The rows show that only the
// last keep or fail decides what read and query_raw_headers hand out, and that a head kept with
// the third argument true is refused while its body still reads.
TEST(BufferedReply, HandsOutOnlyWhatTheLastExchangeLeft) {
    struct Row {
        const char* name;
        std::function<void(BufferedReply&)> exchanges;
        Outcome expected;
    };
    const Row rows[] = {
        {"not sent yet", [](BufferedReply&) {}, {"", 12019, false, 12019}},
        {"a whole reply", [](BufferedReply& reply) { reply.keep(head, body); }, {body, 0, true, 0}},
        {"a whole reply with a head that may be cut short",
         [](BufferedReply& reply) { reply.keep(head, body, true); },
         {body, 0, false, error_invalid_header}},
        {"a whole reply with an empty body",
         [](BufferedReply& reply) { reply.keep(head, ""); },
         {"", 0, true, 0}},
        {"a failed exchange",
         [](BufferedReply& reply) { reply.fail(error_timeout); },
         {"", error_timeout, false, error_timeout}},
        {"a failed exchange after a whole reply",
         [](BufferedReply& reply) {
             reply.keep(head, body);
             reply.fail(error_cannot_connect);
         },
         {"", error_cannot_connect, false, error_cannot_connect}},
        {"a whole reply after a failed exchange",
         [](BufferedReply& reply) {
             reply.fail(error_timeout);
             reply.keep(head, body);
         },
         {body, 0, true, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new reply per row keeps one row's exchanges from leaking into the next row.
        BufferedReply reply;
        row.exchanges(reply);

        const Outcome outcome = read_all(reply);

        EXPECT_EQ(outcome.body, row.expected.body);
        EXPECT_EQ(outcome.read_error, row.expected.read_error);
        EXPECT_EQ(outcome.head_written, row.expected.head_written);
        EXPECT_EQ(outcome.head_error, row.expected.head_error);
    }
}

// Three bytes of "first" are taken before the second keep. A whole "hello world" afterwards shows
// that keep puts the read position back to the start of the new body.
TEST(BufferedReply, NewReplyIsReadFromItsStart) {
    BufferedReply reply;
    reply.keep(head, "first");
    unsigned char piece[3];
    std::uint32_t error = 0;
    ASSERT_EQ(reply.read(piece, sizeof piece, error), 3U);

    reply.keep(head, body);

    EXPECT_EQ(read_all(reply).body, body);
}

TEST(BufferedReply, ReadIntoNoBufferFailsAndTakesNothing) {
    BufferedReply reply;
    reply.keep(head, body);
    std::uint32_t error = 0;

    // Because this read fails, the reply is left as it was, and the full body still comes out
    // afterwards.
    EXPECT_EQ(reply.read(nullptr, 4, error), 0U);
    EXPECT_EQ(error, error_invalid_parameter);
    EXPECT_EQ(read_all(reply).body, body);
}

} // namespace
} // namespace zorvane::http
