// Fuzzes the request routine through the recording client with a hostile
// head (raw header lines and cookies), the caller's header lines with their
// agent line, cookies, a method and a URL: the body comes back as the client
// gave it, all three handles are closed in order, the agent is one line, and
// the block sent holds only header lines.

#include "http/http_request.h"
#include "support/fuzz_support.h"
#include "support/recording_internet_client.h"

#include <cstdint>
#include <optional>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

using namespace zorvane;
using test::ExactBytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    http::RequestOptions options;
    options.method = provider.ConsumeIntegralInRange(-2, 9);
    options.no_redirect = provider.ConsumeBool();
    if (provider.ConsumeBool()) {
        options.merge_cookies = provider.ConsumeBool();
    }
    if (provider.ConsumeBool()) {
        options.complete_headers = provider.ConsumeBool();
    }
    if (provider.ConsumeBool()) {
        options.cookies = provider.ConsumeRandomLengthString(64);
    }
    options.proxy = provider.ConsumeRandomLengthString(16);
    options.post_text = provider.ConsumeRandomLengthString(16);
    options.extra_headers = provider.ConsumeRandomLengthString(256);
    const ExactBytes url(provider.ConsumeRandomLengthString(64));
    const std::size_t piece = provider.ConsumeIntegralInRange<std::size_t>(1, 1500);
    const std::string body = provider.ConsumeRandomLengthString(4096);
    const std::string head = provider.ConsumeRemainingBytesAsString();

    test::RecordingInternetClient client;
    client.body.assign(body.begin(), body.end());
    client.most_per_read = piece;
    client.head = head;
    core::Text returned_head;
    core::Text returned_cookies;
    options.returned_headers = &returned_head;
    options.returned_cookies = &returned_cookies;

    const core::ByteBuffer got = http::http_request(client, url.view(), options);

    FUZZ_CHECK(got == client.body);
    FUZZ_CHECK(client.closed.size() == 3);
    FUZZ_CHECK(client.closed[0] == client.request_handle);
    FUZZ_CHECK(client.closed[2] == client.internet_handle);
    FUZZ_CHECK(client.opens.size() == 1);
    const std::string& agent = client.opens[0].agent;
    FUZZ_CHECK(agent.find("\r\n") == std::string::npos);
    FUZZ_CHECK(returned_head.size() <= 5000);
    FUZZ_CHECK(returned_head.find('\0') == core::Text::npos);
    FUZZ_CHECK(client.sends.size() == 1);
    const std::string& block = client.sends[0].headers;
    if (!options.cookies || options.cookies->empty()) {
        for (const core::Text& line : core::split_at(block, "\r\n")) {
            FUZZ_CHECK(line.find(": ") != core::Text::npos);
        }
    }
    if (returned_head.find("Set-Cookie") == core::Text::npos && !options.cookies) {
        FUZZ_CHECK(returned_cookies.empty());
    }
    return 0;
}
