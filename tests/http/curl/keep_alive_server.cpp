/*
 * Runs a loopback HTTP/1.1 server on a background thread that keeps connections open, answers each
 * whole request with a 200 and a fixed body, and records every request with the number of the
 * connection it arrived on. The constructor binds and starts serve(); the destructor writes to a
 * pipe to wake poll and end the loop, then joins. seen() copies the records under the mutex that
 * serve() takes when appending. The configured header lines are used one per reply, in order, with
 * the last one repeating.
 */
#include "keep_alive_server.h"

#include "support/loopback_server.h"

#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zorvane::test {

namespace {

// number counts accepted connections from 0; pending holds received bytes that do not yet form a
// whole request.
struct Connection {
    int fd;
    int number;
    std::string pending;
};

} // namespace

KeepAliveServer::KeepAliveServer(std::string body, std::vector<std::string> header_lines,
                                 std::string_view address, int port)
    : body_(std::move(body))
    , header_lines_(std::move(header_lines)) {
    // An empty list becomes one empty entry, so the lookup of a reply's header lines always has a
    // last entry to fall back to.
    if (header_lines_.empty()) {
        header_lines_.emplace_back();
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t size = sizeof where;
    // With a port of 0, bind picks a free port, and getsockname reads back the one actually bound.
    if (::inet_pton(AF_INET, std::string(address).c_str(), &where.sin_addr) != 1 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&where), size) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&where), &size) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(listener_);
        throw std::runtime_error("the keep-alive server cannot listen");
    }
    port_ = ntohs(where.sin_port);
    thread_ = std::thread([this] { serve(); });
}

// The byte makes poll report the wake pipe readable, which ends serve; the join must come before
// closing descriptors that serve still polls.
KeepAliveServer::~KeepAliveServer() {
    const char stop = 's';
    static_cast<void>(::write(wake_[1], &stop, 1));
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::vector<KeepAliveServer::Seen> KeepAliveServer::seen() const {
    const std::lock_guard lock(mutex_);
    return seen_;
}

void KeepAliveServer::serve() {
    std::vector<Connection> connections;
    int accepted = 0;
    std::size_t answered = 0;
    for (;;) {
        std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Connection& c : connections) {
            fds.push_back({c.fd, POLLIN, 0});
        }
        // The wake pipe is checked first, so a stop ends the loop even while requests are pending.
        if (::poll(fds.data(), fds.size(), -1) < 0 || (fds[0].revents & POLLIN) != 0) {
            break;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                connections.push_back({fd, accepted++, {}});
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            // fds from index 2 were built in the same order as connections, and connections are
            // erased only after this loop, so i - 2 stays valid.
            Connection& c = connections[i - 2];
            char buffer[4096];
            const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
            // A result of 0 means the peer closed; the descriptor is marked -1 and dropped by the
            // erase_if below.
            if (got <= 0) {
                ::close(c.fd);
                c.fd = -1;
                continue;
            }
            c.pending.append(buffer, static_cast<std::size_t>(got));
            // Answer every whole request that has arrived, in order.
            for (;;) {
                const std::size_t end = c.pending.find("\r\n\r\n");
                if (end == std::string::npos) {
                    break;
                }
                // A whole request is the head, its blank line, and the body length read from the
                // head: a head ending at 40 with a body of 3 gives 47.
                const std::size_t whole = end + 4 + content_length(c.pending.substr(0, end + 2));
                if (c.pending.size() < whole) {
                    break;
                }
                {
                    const std::lock_guard lock(mutex_);
                    seen_.push_back({c.number, c.pending.substr(0, whole)});
                }
                c.pending.erase(0, whole);
                // answered counts replies across all connections, so with {"Set-Cookie: ...", ""}
                // only the first reply sets the cookie.
                const std::string& lines =
                    header_lines_[std::min(answered++, header_lines_.size() - 1)];
                const std::string reply = "HTTP/1.1 200 OK\r\n" + lines +
                                          "Content-Length: " + std::to_string(body_.size()) +
                                          "\r\n\r\n" + body_;
                // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
                static_cast<void>(::send(c.fd, reply.data(), reply.size(), MSG_NOSIGNAL));
            }
        }
        std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
    }
    for (const Connection& c : connections) {
        ::close(c.fd);
    }
}

} // namespace zorvane::test
