// The libcurl client: the client contract (client_contract.cpp) and what only
// this client does.

#include "http/client_contract.h"
#include "http/curl/curl_internet_client.h"
#include "http/http_request.h"
#include "keep_alive_server.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace zorvane::http {

// curl writes Host and the agent, then the caller's lines, then the length of
// a body.
std::vector<ClientUnderTest> clients_under_test() {
    return {{
        .name = "Curl",
        .make =
            [](const ClientLimits& limits) {
                return std::make_unique<CurlInternetClient>(CurlLimits{limits});
            },
        .head_on_the_wire =
            [](const WireRequest& request) {
                std::string head = request.verb + " " + request.path +
                                   " HTTP/1.1\r\nHost: " + request.host +
                                   "\r\nUser-Agent: " + request.agent + "\r\n" + request.lines;
                if (request.body_size > 0 || request.verb == "POST") {
                    head += "Content-Length: " + std::to_string(request.body_size) + "\r\n";
                }
                return head + "\r\n";
            },
        .own_reasons = {},
    }};
}

namespace {

using test::KeepAliveServer;

std::string text_of(const ByteBuffer& body) {
    return std::string(body.begin(), body.end());
}

// The client keeps one curl handle for all its requests. Against a server
// that would keep a connection open for more, every request must still come
// on a connection of its own, and nothing of one request (its cookies, its
// header lines, its verb or body) may reach the next.
TEST(CurlOnTheWire, EachRequestIsOnItsOwnWithAReusedHandle) {
    KeepAliveServer server("ok", {"Set-Cookie: seen=1; path=/\r\n", ""});
    CurlInternetClient client;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/q";

    EXPECT_EQ(text_of(http_request(client, url, {.extra_headers = "X-Once: 1"})), "ok");
    EXPECT_EQ(text_of(http_request(client, url, {.method = 1, .post_text = "a=1"})), "ok");
    EXPECT_EQ(text_of(http_request(client, url)), "ok");
    EXPECT_EQ(text_of(http_request(client, url, {.cookies = "mine=2"})), "ok");
    EXPECT_EQ(text_of(http_request(client, url)), "ok");

    const std::vector<KeepAliveServer::Seen> seen = server.seen();
    ASSERT_EQ(seen.size(), 5U);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("request " + std::to_string(i + 1));
        EXPECT_EQ(seen[i].connection, static_cast<int>(i));
        EXPECT_EQ(seen[i].request.find("seen=1"), std::string::npos);
        if (i != 0) {
            EXPECT_EQ(seen[i].request.find("X-Once"), std::string::npos);
        }
        if (i != 1) {
            EXPECT_EQ(seen[i].request.rfind("GET /q HTTP/1.1\r\n", 0), 0U);
            EXPECT_EQ(seen[i].request.find("Content-Length"), std::string::npos);
        }
    }
    EXPECT_NE(seen[0].request.find("\r\nX-Once: 1\r\n"), std::string::npos);
    EXPECT_EQ(seen[1].request.rfind("POST /q HTTP/1.1\r\n", 0), 0U);
    EXPECT_NE(seen[3].request.find("\r\nCookie: mine=2\r\n"), std::string::npos);
}

// A TLS server whose certificate no authority signed: the client must refuse
// it, while a client that skips the check gets the page (which shows that the
// server itself works).
TEST(CurlClient, HttpsCertificateIsVerified) {
    if (std::system("command -v openssl > /dev/null") != 0) {
        GTEST_SKIP() << "needs the openssl program (tools/install-deps.sh installs it)";
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zorvane-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string cert = (folder / "cert.pem").string();
    const std::string key = (folder / "key.pem").string();
    ASSERT_EQ(std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                           "-nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 "
                           "-keyout " +
                           key + " -out " + cert + " 2> /dev/null")
                              .c_str()),
              0);
    // Two connections, then it ends; the time-out bounds a run gone wrong.
    FILE* server = ::popen(("timeout 30 openssl s_server -accept 127.0.0.1:0 -naccept 2 -www "
                            "-cert " +
                            cert + " -key " + key + " 2>&1")
                               .c_str(),
                           "r");
    ASSERT_NE(server, nullptr);
    std::string port;
    char line[256];
    while (port.empty() && std::fgets(line, sizeof line, server) != nullptr) {
        const std::string text = line;
        if (text.rfind("ACCEPT 127.0.0.1:", 0) == 0) {
            port = text.substr(17, text.find_first_of("\r\n") - 17);
        }
    }
    ASSERT_FALSE(port.empty());
    const std::string url = "https://127.0.0.1:" + port + "/";

    CurlInternetClient client;
    EXPECT_TRUE(http_request(client, url).empty());

    std::string page;
    CURL* unchecked = curl_easy_init();
    curl_easy_setopt(unchecked, CURLOPT_URL, url.c_str());
    curl_easy_setopt(unchecked, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(unchecked, CURLOPT_PROXY, "");
    curl_easy_setopt(unchecked, CURLOPT_WRITEDATA, &page);
    curl_easy_setopt(
        unchecked, CURLOPT_WRITEFUNCTION,
        +[](char* data, std::size_t size, std::size_t count, void* into) {
            static_cast<std::string*>(into)->append(data, size * count);
            return size * count;
        });
    EXPECT_EQ(curl_easy_perform(unchecked), CURLE_OK);
    curl_easy_cleanup(unchecked);
    EXPECT_NE(page.find("s_server"), std::string::npos);

    ::pclose(server);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace zorvane::http
