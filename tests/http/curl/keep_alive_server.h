#pragma once

// A small HTTP server for tests that, unlike LoopbackServer, keeps every
// connection open after its reply and serves further requests on it, the
// way a server offering persistent connections does. It records on which
// connection each request came, so a test sees whether a client opened a
// connection of its own for a request or carried it over a used one.

#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zorvane::test {

class KeepAliveServer {
public:
    struct Seen {
        int connection; // counted from 0 in the order of acceptance
        std::string request;
    };

    // Listens on `address` (an IPv4 text such as "127.0.0.2") and `port`
    // (0: any free one). Request N gets "HTTP/1.1 200 OK", header_lines[N]
    // (each line ended by "\r\n"; the last entry serves every later request),
    // a Content-Length for `body`, then the body; the connection stays open.
    KeepAliveServer(std::string body, std::vector<std::string> header_lines = {""},
                    std::string_view address = "127.0.0.1", int port = 0);
    ~KeepAliveServer();
    KeepAliveServer(const KeepAliveServer&) = delete;
    KeepAliveServer& operator=(const KeepAliveServer&) = delete;

    int port() const { return port_; }
    std::vector<Seen> seen() const;

private:
    void serve();

    std::string body_;
    std::vector<std::string> header_lines_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
    std::thread thread_;
};

} // namespace zorvane::test
