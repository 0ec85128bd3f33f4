#include "app/claim_socket.h"

#include <cerrno>
#include <chrono>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

namespace zorvane::app::claim_socket {

namespace {

constexpr char request_byte = 'S'; // show the main window
constexpr char answer_byte = 'K';

// How long a knock waits for the holder at each step: well within the second
// a later start may take.
constexpr int knock_wait_ms = 300;
// How long a start keeps trying while a holder goes away or comes up.
constexpr auto claim_patience = std::chrono::milliseconds(600);

class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void set_timeout(int socket, int option, int ms) {
    timeval timeout{};
    timeout.tv_sec = ms / 1000;
    timeout.tv_usec = (ms % 1000) * 1000;
    ::setsockopt(socket, SOL_SOCKET, option, &timeout, sizeof timeout);
}

enum class Knock {
    answered, // the holder took the request
    silent,   // the holder is there but did not answer in time
    gone,     // nobody listens, or the holder went away meanwhile
    stranger, // another user's socket holds the name
};

Knock knock(const sockaddr_un& address, socklen_t address_length, PeerCheck trusted) {
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) {
        return Knock::gone;
    }
    // A local connect waits only while the holder's queue is full: bounded too.
    set_timeout(socket.get(), SO_SNDTIMEO, knock_wait_ms);
    set_timeout(socket.get(), SO_RCVTIMEO, knock_wait_ms);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), address_length) != 0) {
        return errno == EAGAIN || errno == EINPROGRESS ? Knock::silent : Knock::gone;
    }
    if (!trusted(socket.get())) {
        return Knock::stranger;
    }
    if (::send(socket.get(), &request_byte, 1, MSG_NOSIGNAL) != 1) {
        return Knock::gone;
    }
    char answer = 0;
    const ssize_t got = ::recv(socket.get(), &answer, 1, 0);
    if (got == 1 && answer == answer_byte) {
        return Knock::answered;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return Knock::silent;
    }
    return Knock::gone;
}

} // namespace

Found claim_or_knock(const std::function<int()>& hold, const sockaddr_un& address,
                     socklen_t address_length, PeerCheck trusted) {
    const auto give_up = std::chrono::steady_clock::now() + claim_patience;
    do {
        const int listening = hold();
        if (listening >= 0) {
            return {listening, false};
        }
        if (errno != EADDRINUSE) {
            return {};
        }
        switch (knock(address, address_length, trusted)) {
        case Knock::answered:
        case Knock::silent:
            return {-1, true};
        case Knock::stranger:
            return {};
        case Knock::gone:
            break;
        }
        ::usleep(10000);
    } while (std::chrono::steady_clock::now() < give_up);
    return {};
}

Listener::Listener(int listening, PeerCheck trusted, std::function<void()> on_request)
    : listening_(listening)
    , trusted_(trusted)
    , on_request_(std::move(on_request)) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return; // no way to stop a thread: the claim holds, unheard
    }
    stop_read_ = ends[0];
    stop_write_ = ends[1];
    thread_ = std::thread([this] { serve(); });
}

Listener::~Listener() {
    if (thread_.joinable()) {
        const char stop = 0;
        while (::write(stop_write_, &stop, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
        ::close(stop_read_);
        ::close(stop_write_);
    }
    ::close(listening_);
}

void Listener::serve() {
    for (;;) {
        pollfd watched[2] = {{listening_, POLLIN, 0}, {stop_read_, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (watched[1].revents != 0) {
            return;
        }
        const Descriptor peer(::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC));
        if (peer.get() < 0 || !trusted_(peer.get())) {
            continue;
        }
        // A knock that sends nothing holds this thread up for a moment only.
        set_timeout(peer.get(), SO_RCVTIMEO, knock_wait_ms);
        set_timeout(peer.get(), SO_SNDTIMEO, knock_wait_ms);
        char request = 0;
        if (::recv(peer.get(), &request, 1, 0) != 1 || request != request_byte) {
            continue;
        }
        ::send(peer.get(), &answer_byte, 1, MSG_NOSIGNAL);
        on_request_();
    }
}

} // namespace zorvane::app::claim_socket
