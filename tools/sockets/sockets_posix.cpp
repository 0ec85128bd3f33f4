/*
 * Implements the loopback socket calls with POSIX sockets, using the file descriptor itself as the
 * Socket value. Every descriptor is created close-on-exec so none leaks into started programs, and
 * SIGPIPE is ignored so a send to a departed client fails rather than ending the process. Wakeup
 * is a pipe: signal writes one byte so that poll on the read end returns.
 */
#include "tools/sockets/sockets.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zorvane::sockets {

namespace {

int fd(Socket socket) {
    return static_cast<int>(socket);
}

} // namespace

void start() {
    std::signal(SIGPIPE, SIG_IGN);
}

Socket bind_loopback(int& port, int backlog) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        return no_socket;
    }
    // SO_REUSEADDR lets a fixed port be bound again while earlier connections on it linger in
    // TIME_WAIT.
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t size = sizeof address;
    // A negative backlog skips listen, leaving a bound port that refuses connections; getsockname
    // reads back the port the system chose when 0 was asked.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        (backlog >= 0 && ::listen(listener, backlog) != 0) ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // errno is kept across close so that last_error_text reports the bind, listen or
        // getsockname that failed.
        const int error = errno;
        ::close(listener);
        errno = error;
        return no_socket;
    }
    port = ntohs(address.sin_port);
    return listener;
}

Socket accept_connection(Socket listener) {
    const int connection = ::accept4(fd(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
        return no_socket;
    }
    const int on = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return connection;
}

Socket start_connect(int port) {
    // Non-blocking, so connect returns at once; EINPROGRESS counts as started.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) {
        return no_socket;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        ::close(socket);
        return no_socket;
    }
    return socket;
}

int wait_readable(std::initializer_list<Socket> sockets, int ms) {
    std::vector<pollfd> fds;
    for (const Socket socket : sockets) {
        fds.push_back({fd(socket), POLLIN, 0});
    }
    // Every negative ms maps to -1, poll's unbounded wait; for example, ms -5 waits without limit.
    if (::poll(fds.data(), fds.size(), ms < 0 ? -1 : ms) <= 0) {
        return -1;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
        // POLLHUP and POLLERR count as readable so a closed peer ends the wait; the following
        // receive then returns 0 or a failure.
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

long receive(Socket socket, char* buffer, std::size_t capacity) {
    return static_cast<long>(::recv(fd(socket), buffer, capacity, 0));
}

bool send_all(Socket socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL also keeps SIGPIPE away for this call; a partial send leaves the rest for
        // the next round.
        const ssize_t sent = ::send(fd(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void close_in_order(Socket socket) {
    ::shutdown(fd(socket), SHUT_WR);
    ::close(fd(socket));
}

void close_with_reset(Socket socket) {
    // Linger on with a zero timeout makes close drop any unsent data and send an RST.
    const linger abort_at_once{1, 0};
    ::setsockopt(fd(socket), SOL_SOCKET, SO_LINGER, &abort_at_once, sizeof abort_at_once);
    ::close(fd(socket));
}

void close_socket(Socket socket) {
    ::close(fd(socket));
}

std::string last_error_text() {
    // Must be called before anything else changes errno.
    return std::strerror(errno);
}

Wakeup::Wakeup() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    read_end_ = ends[0];
    write_end_ = ends[1];
}

Wakeup::~Wakeup() {
    ::close(fd(read_end_));
    ::close(fd(write_end_));
}

void Wakeup::signal() {
    const char wake = 'w';
    // Nothing here drains the byte, so the read end stays readable until the waiter reads it; a
    // failed write is ignored.
    static_cast<void>(::write(fd(write_end_), &wake, 1));
}

} // namespace zorvane::sockets
