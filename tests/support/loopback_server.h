#pragma once

// A small HTTP server on 127.0.0.1 for tests. It listens on an ephemeral
// port, reads one request per connection, records its raw bytes, answers with
// the next reply of its script (the last one again once the script is used
// up) and ends the connection as the reply says. Requests are recorded before
// the reply goes out, so a client that has its answer finds its request in
// requests().
//
// Replies can misbehave the way hostile or broken services do: say nothing,
// stall after a head, feed the body a byte at a time, or reset the line in the
// middle of the body. Connections are served one after another, so a reply
// that drips holds up the next connection until it is done or the client has
// hung up.
//
// The socket calls are those of tools/sockets, the same on every system.

#include "tools/sockets/sockets.h"

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zorvane::test {

// How the server leaves a connection once its reply has gone out.
enum class Ending {
    close, // an orderly close
    reset, // an abortive close: the client sees the connection reset
    hold,  // nothing more is sent and the line stays open until the server ends
};

struct ScriptedReply {
    std::string bytes{}; // sent exactly as they are, then the connection is closed
    bool silent = false; // read the request, then answer nothing and keep the line open
    // After `bytes`: these bytes one at a time, each `drip_ms` after the one
    // before (and the first `drip_ms` after `bytes`).
    std::string drip{};
    int drip_ms = 0;
    Ending ending = Ending::close;
};

// The Content-Length a request head names (its lines, the last one ended by
// "\r\n"), 0 when it names none.
std::size_t content_length(std::string_view head);

// "HTTP/1.1 <status>", the given header lines (each ended by "\r\n"), a
// Content-Length for the body and "Connection: close", then the body.
std::string http_reply(std::string_view status, std::string_view body,
                       std::string_view header_lines = {});

class LoopbackServer {
public:
    explicit LoopbackServer(std::vector<ScriptedReply> script);
    explicit LoopbackServer(std::string reply);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(std::string_view path = "/") const;
    std::vector<std::string> requests() const;

private:
    void serve();
    bool read_request(sockets::Socket connection, std::string& request) const;
    // Sends the reply; false when the server is told to stop meanwhile.
    bool send_reply(sockets::Socket connection, const ScriptedReply& reply) const;

    std::vector<ScriptedReply> script_;
    sockets::Socket listener_ = sockets::no_socket;
    sockets::Wakeup wake_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A port on 127.0.0.1 that refuses connections for as long as this lives.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }

private:
    int port_ = 0; // before the socket, whose making sets it
    sockets::Socket socket_ = sockets::no_socket;
};

// A port on 127.0.0.1 where a connection never stands: the opening packets
// go unanswered, as with a host that has gone from the network, for as long
// as this lives.
class BlackHolePort {
public:
    BlackHolePort();
    ~BlackHolePort();
    BlackHolePort(const BlackHolePort&) = delete;
    BlackHolePort& operator=(const BlackHolePort&) = delete;
    int port() const { return port_; }

private:
    int port_ = 0; // before the listener, whose making sets it
    sockets::Socket listener_ = sockets::no_socket;
    std::vector<sockets::Socket> fillers_;
};

} // namespace zorvane::test
