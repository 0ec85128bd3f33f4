// How often the libcurl client asks the system to resolve a host name. The
// system resolver is stood in for by getaddrinfo below, which libcurl calls
// in place of the C library's: it counts the lookups of one made-up name and
// answers them with an address the test chooses; every other name goes to
// the real resolver.

#include "http/curl/curl_internet_client.h"
#include "http/http_request.h"
#include "keep_alive_server.h"

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>

namespace {

constexpr std::string_view test_host = "quotes.zorvane.test";
std::atomic<int> lookups{0};
std::atomic<const char*> test_address{"127.0.0.1"};

} // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
    using Resolver = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto real = reinterpret_cast<Resolver>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node == nullptr || std::string_view(node) != test_host) {
        return real(node, service, hints, result);
    }
    ++lookups;
    addrinfo numeric = hints != nullptr ? *hints : addrinfo{};
    numeric.ai_flags |= AI_NUMERICHOST;
    return real(test_address.load(), service, &numeric, result);
}

namespace zorvane::http {
namespace {

using test::KeepAliveServer;

std::string text_of(const ByteBuffer& body) {
    return std::string(body.begin(), body.end());
}

// The client's bounds, with names kept for `seconds`.
CurlLimits names_kept_for(long seconds) {
    CurlLimits limits;
    limits.name_cache_seconds = seconds;
    return limits;
}

std::string url_on_test_host(int port) {
    return "http://" + std::string(test_host) + ":" + std::to_string(port) + "/list=s_sh600000";
}

TEST(CurlNameLookup, NamesAreLookedUpOncePerCacheTime) {
    struct Row {
        const char* name;
        long name_cache_seconds;
        int expected_lookups;
    };
    const Row rows[] = {
        {"kept for a minute", 60, 1},
        {"not kept", 0, 100},
    };
    KeepAliveServer server("quote");
    test_address = "127.0.0.1";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CurlInternetClient client(names_kept_for(row.name_cache_seconds));
        lookups = 0;
        int answered = 0;
        for (int i = 0; i < 100; ++i) {
            answered += text_of(http_request(client, url_on_test_host(server.port()))) == "quote";
        }
        EXPECT_EQ(answered, 100);
        EXPECT_EQ(lookups, row.expected_lookups);
    }
}

// Once its time is up, a name is looked up again, so a new address is used.
TEST(CurlNameLookup, ChangedAddressIsUsedOnceTheCacheTimeIsOver) {
    KeepAliveServer first("from the first address", {""}, "127.0.0.1");
    KeepAliveServer second("from the second address", {""}, "127.0.0.2", first.port());
    const std::string url = url_on_test_host(first.port());
    CurlInternetClient client(names_kept_for(2));
    test_address = "127.0.0.1";
    lookups = 0;

    EXPECT_EQ(text_of(http_request(client, url)), "from the first address");
    test_address = "127.0.0.2";
    EXPECT_EQ(text_of(http_request(client, url)), "from the first address");
    EXPECT_EQ(lookups, 1);

    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(text_of(http_request(client, url)), "from the second address");
    EXPECT_EQ(lookups, 2);
    test_address = "127.0.0.1";
}

} // namespace
} // namespace zorvane::http
