#pragma once

// The few TCP calls our loopback servers make (the local quote service and
// the tests' scripted server), the same on every system. Each system's calls
// live in sockets_<system>.cpp beside this file: POSIX sockets or Winsock.
// Every socket is on 127.0.0.1 and blocking; none is passed to a child
// process.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zorvane::sockets {

using Socket = std::intptr_t;
inline constexpr Socket no_socket = -1;

// Readies the socket layer once per process (Winsock must be started), and
// makes a send to a client that has gone fail instead of ending the process.
void start();

// A socket bound to 127.0.0.1:`port` (0: any free port) that listens with
// room for `backlog` waiting connections, or, with a backlog below 0, does not
// listen at all (connections to it are refused). Sets `port` to the port in
// use; no_socket on failure.
Socket bind_loopback(int& port, int backlog);

// The next connection, with Nagle's delay off; no_socket on failure.
Socket accept_connection(Socket listener);

// Begins a connection to 127.0.0.1:`port` without waiting for it to stand;
// no_socket when not even that could be done.
Socket start_connect(int port);

// Waits until one of `sockets` has something to read (or has been closed by
// the other side), at most `ms` milliseconds (below 0: without bound). The
// index of the first such socket; -1 when the time ran out or waiting failed.
int wait_readable(std::initializer_list<Socket> sockets, int ms);

// Up to `capacity` bytes; 0 once the other side has finished, below 0 on
// failure.
long receive(Socket socket, char* buffer, std::size_t capacity);

// Sends every byte; false once the other side has gone.
bool send_all(Socket socket, std::string_view bytes);

// Sends the end of the stream, then closes: the client reads every byte sent.
void close_in_order(Socket socket);
// Closes so that the client sees the connection reset (an RST, not a FIN).
void close_with_reset(Socket socket);
void close_socket(Socket socket);

// What the last failed call reported, as a sentence.
std::string last_error_text();

// Lets one thread wake another that waits in wait_readable(): the waiting
// thread includes readable() among its sockets, another calls signal().
class Wakeup {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    Socket readable() const { return read_end_; }
    void signal();

private:
    Socket read_end_ = no_socket;
    Socket write_end_ = no_socket;
};

} // namespace zorvane::sockets
