#pragma once

// The local socket of a page folder's claim on POSIX systems: the copy that
// holds the folder listens on it, and a later start knocks: it sends one
// request byte, the holder answers with one byte and then shows its main
// window. What names the socket and what makes the claim is each system's
// own (page_folder_claim_linux.cpp, page_folder_claim_posix.cpp).

#include <functional>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>

namespace zorvane::app::claim_socket {

// Whether the process at the other end of a connected socket is one to deal
// with (the same user's).
using PeerCheck = bool (*)(int socket);

// What a later start finds.
struct Found {
    int listening = -1;       // this process holds the claim: its listening socket
    bool handed_over = false; // another copy holds it and was asked
};

// Claims through hold(), which gives a listening socket, or -1 with errno
// EADDRINUSE when another process holds the claim, or -1 with another errno
// when the system refuses. When another holds it, knocks at address and
// passes the request on. A holder that is going away, or has not begun to
// listen yet, is waited for a moment and the claim tried again. Gives
// neither a socket nor handed_over when nothing can be done: the program
// then runs without a claim.
Found claim_or_knock(const std::function<int()>& hold, const sockaddr_un& address,
                     socklen_t address_length, PeerCheck trusted);

// Accepts the knocks on a listening socket on a thread of its own, answers
// each from a trusted peer and calls on_request for it.
class Listener {
public:
    Listener(int listening, PeerCheck trusted, std::function<void()> on_request);
    // Stops the thread and closes the socket.
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

private:
    void serve();

    int listening_;
    PeerCheck trusted_;
    std::function<void()> on_request_;
    int stop_read_ = -1;
    int stop_write_ = -1;
    std::thread thread_;
};

} // namespace zorvane::app::claim_socket
