#include "support/loopback_server.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace zorvane::test {

using sockets::no_socket;
using sockets::Socket;

namespace {

// A socket bound to an ephemeral port of 127.0.0.1 that listens with room for
// `backlog` waiting connections (below 0: does not listen); sets `port`.
Socket bind_loopback(int& port, int backlog) {
    port = 0;
    const Socket socket = sockets::bind_loopback(port, backlog);
    if (socket == no_socket) {
        throw std::runtime_error("no loopback socket: " + sockets::last_error_text());
    }
    return socket;
}

} // namespace

std::size_t content_length(std::string_view head) {
    std::string lower(head);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) {
        return 0;
    }
    return std::strtoul(lower.c_str() + at + 17, nullptr, 10);
}

std::string http_reply(std::string_view status, std::string_view body,
                       std::string_view header_lines) {
    std::string reply = "HTTP/1.1 ";
    reply += status;
    reply += "\r\n";
    reply += header_lines;
    reply += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    reply += "Connection: close\r\n\r\n";
    reply += body;
    return reply;
}

LoopbackServer::LoopbackServer(std::vector<ScriptedReply> script)
    : script_(std::move(script)) {
    if (script_.empty()) {
        throw std::invalid_argument("a loopback server needs at least one reply");
    }
    listener_ = bind_loopback(port_, 16);
    thread_ = std::thread([this] { serve(); });
}

LoopbackServer::LoopbackServer(std::string reply)
    : LoopbackServer(std::vector<ScriptedReply>{{std::move(reply)}}) {}

LoopbackServer::~LoopbackServer() {
    wake_.signal();
    thread_.join();
    sockets::close_socket(listener_);
}

std::string LoopbackServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> LoopbackServer::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

// Reads one request (head, then as many body bytes as its Content-Length
// says) into `request`; false once the server is told to stop.
bool LoopbackServer::read_request(Socket connection, std::string& request) const {
    std::size_t wanted = 0; // 0 until the head is complete
    char buffer[4096];
    while (wanted == 0 || request.size() < wanted) {
        if (sockets::wait_readable({connection, wake_.readable()}, -1) != 0) {
            return false;
        }
        const long got = sockets::receive(connection, buffer, sizeof buffer);
        if (got <= 0) {
            return true; // the client hung up; keep what came
        }
        request.append(buffer, static_cast<std::size_t>(got));
        const std::size_t end = request.find("\r\n\r\n");
        if (wanted == 0 && end != std::string::npos) {
            wanted = end + 4 + content_length(std::string_view(request).substr(0, end + 2));
        }
    }
    return true;
}

void LoopbackServer::serve() {
    std::vector<Socket> held; // connections of silent replies, closed at the end
    std::size_t next = 0;
    for (;;) {
        if (sockets::wait_readable({listener_, wake_.readable()}, -1) != 0) {
            break;
        }
        const Socket connection = sockets::accept_connection(listener_);
        if (connection == no_socket) {
            continue;
        }
        std::string request;
        const bool go_on = read_request(connection, request);
        {
            const std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        if (!go_on) {
            sockets::close_socket(connection);
            break;
        }
        const ScriptedReply& reply = script_[std::min(next++, script_.size() - 1)];
        if (reply.silent) {
            held.push_back(connection);
            continue;
        }
        if (!send_reply(connection, reply)) {
            sockets::close_socket(connection);
            break;
        }
        switch (reply.ending) {
        case Ending::close:
            sockets::close_in_order(connection);
            break;
        case Ending::reset:
            sockets::close_with_reset(connection);
            break;
        case Ending::hold:
            held.push_back(connection);
            break;
        }
    }
    for (const Socket connection : held) {
        sockets::close_socket(connection);
    }
}

bool LoopbackServer::send_reply(Socket connection, const ScriptedReply& reply) const {
    if (!sockets::send_all(connection, reply.bytes)) {
        return true; // the client has gone; nothing more to send
    }
    for (const char byte : reply.drip) {
        if (sockets::wait_readable({wake_.readable()}, reply.drip_ms) == 0) {
            return false;
        }
        if (!sockets::send_all(connection, std::string_view(&byte, 1))) {
            return true;
        }
    }
    return true;
}

RefusingPort::RefusingPort()
    : socket_(bind_loopback(port_, -1)) {}

RefusingPort::~RefusingPort() {
    sockets::close_socket(socket_);
}

// The listener has room for no waiting connection and never takes one; the
// system fills what room there is with connections of our own, and drops
// the opening packets of every connection after them.
BlackHolePort::BlackHolePort()
    : listener_(bind_loopback(port_, 0)) {
    for (int i = 0; i < 3; ++i) {
        const Socket filler = sockets::start_connect(port_);
        if (filler == no_socket) {
            throw std::runtime_error("no loopback socket: " + sockets::last_error_text());
        }
        fillers_.push_back(filler);
    }
}

BlackHolePort::~BlackHolePort() {
    for (const Socket filler : fillers_) {
        sockets::close_socket(filler);
    }
    sockets::close_socket(listener_);
}

} // namespace zorvane::test
