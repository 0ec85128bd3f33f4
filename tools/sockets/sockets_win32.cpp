/*
 * Implements the loopback socket calls with Winsock, storing each SOCKET in the integer Socket
 * type and mapping INVALID_SOCKET to no_socket. Winsock is started once per process through
 * call_once, and the calls that create sockets run start first. Sockets come from WSASocketW with
 * inheritance off, so started programs get none. Wakeup is a connected TCP pair on loopback
 * because WSAPoll waits only on sockets.
 */
#include "tools/sockets/sockets.h"

#include <mutex>
#include <stdexcept>
#include <vector>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace zorvane::sockets {

namespace {

SOCKET native(Socket socket) {
    return static_cast<SOCKET>(socket);
}

Socket ours(SOCKET socket) {
    // The failure value is mapped explicitly so no_socket is the only failure callers test.
    return socket == INVALID_SOCKET ? no_socket : static_cast<Socket>(socket);
}

// Sockets are not inherited by default on Windows only when told so.
SOCKET new_socket() {
    return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

} // namespace

void start() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        // Version 2.2 is requested; on failure start throws, and since a throwing call_once leaves
        // its flag unset, a later call tries again.
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
            throw std::runtime_error("Winsock did not start");
        }
    });
}

Socket bind_loopback(int& port, int backlog) {
    // This function and start_connect start Winsock themselves, so their callers need not call
    // start first.
    start();
    const SOCKET listener = new_socket();
    if (listener == INVALID_SOCKET) {
        return no_socket;
    }
    // Windows lets a second socket take a port in use with SO_REUSEADDR;
    // exclusive use is what the other systems' SO_REUSEADDR leaves in place.
    const BOOL on = TRUE;
    setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
               sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    int size = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        (backlog >= 0 && listen(listener, backlog) != 0) ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // The error is saved and restored around closesocket so last_error_text reports the
        // failing call.
        const int error = WSAGetLastError();
        closesocket(listener);
        WSASetLastError(error);
        return no_socket;
    }
    port = ntohs(address.sin_port);
    return ours(listener);
}

Socket accept_connection(Socket listener) {
    const SOCKET connection = accept(native(listener), nullptr, nullptr);
    if (connection == INVALID_SOCKET) {
        return no_socket;
    }
    const BOOL on = TRUE;
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    return ours(connection);
}

Socket start_connect(int port) {
    start();
    const SOCKET socket = new_socket();
    if (socket == INVALID_SOCKET) {
        return no_socket;
    }
    // FIONBIO's value does not fit ioctlsocket's signed command: cast as the
    // headers mean it.
    u_long non_blocking = 1;
    // Non-blocking makes the connect below return WSAEWOULDBLOCK instead of waiting for the
    // connection.
    ioctlsocket(socket, static_cast<long>(static_cast<unsigned long>(FIONBIO)), &non_blocking);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK) {
        closesocket(socket);
        return no_socket;
    }
    return ours(socket);
}

int wait_readable(std::initializer_list<Socket> sockets, int ms) {
    std::vector<WSAPOLLFD> fds;
    for (const Socket socket : sockets) {
        // POLLRDNORM is the read flag passed to WSAPoll; as on POSIX, a negative ms becomes -1, an
        // unbounded wait.
        fds.push_back({native(socket), POLLRDNORM, 0});
    }
    if (WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), ms < 0 ? -1 : ms) <= 0) {
        return -1;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
        // A hang-up or error counts as readable so a closed peer ends the wait.
        if ((fds[i].revents & (POLLRDNORM | POLLHUP | POLLERR)) != 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

long receive(Socket socket, char* buffer, std::size_t capacity) {
    // Winsock takes an int length, so at most 0x7FFFFFFF bytes are read per call; a larger buffer
    // is filled only in part.
    const int most = capacity > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(capacity);
    return recv(native(socket), buffer, most, 0);
}

bool send_all(Socket socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // Sends go in chunks of at most 0x7FFFFFFF bytes; a 3 GiB view goes as one such chunk and
        // then the rest over later rounds.
        const int most = bytes.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bytes.size());
        // Windows raises no SIGPIPE, so no flag is needed; a send to a closed peer simply fails.
        const int sent = send(native(socket), bytes.data(), most, 0);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void close_in_order(Socket socket) {
    shutdown(native(socket), SD_SEND);
    closesocket(native(socket));
}

void close_with_reset(Socket socket) {
    const linger abort_at_once{1, 0};
    setsockopt(native(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort_at_once),
               sizeof abort_at_once);
    closesocket(native(socket));
}

void close_socket(Socket socket) {
    closesocket(native(socket));
}

std::string last_error_text() {
    const int error = WSAGetLastError();
    // The message must fit in 256 bytes; when FormatMessageA yields nothing, the error number is
    // reported instead.
    char text[256] = {};
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error), 0, text, sizeof text, nullptr) == 0) {
        return "Winsock error " + std::to_string(error);
    }
    std::string sentence = text;
    // System messages end in CRLF, which is stripped to leave a sentence.
    while (!sentence.empty() && (sentence.back() == '\n' || sentence.back() == '\r')) {
        sentence.pop_back();
    }
    return sentence;
}

// Winsock waits on sockets only, so the wake-up is a connected pair of them.
Wakeup::Wakeup() {
    // Port 0 lets the system pick a free port; a backlog of 1 admits the single writer connection.
    int port = 0;
    const Socket listener = bind_loopback(port, 1);
    if (listener == no_socket) {
        throw std::runtime_error("no socket for waking");
    }
    const SOCKET writer = new_socket();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    if (writer == INVALID_SOCKET ||
        connect(writer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (writer != INVALID_SOCKET) {
            closesocket(writer);
        }
        close_socket(listener);
        throw std::runtime_error("no socket for waking");
    }
    read_end_ = accept_connection(listener);
    // The listener is closed once the pair stands; only the two connected ends remain.
    close_socket(listener);
    write_end_ = ours(writer);
    if (read_end_ == no_socket) {
        closesocket(writer);
        throw std::runtime_error("no socket for waking");
    }
}

Wakeup::~Wakeup() {
    closesocket(native(read_end_));
    closesocket(native(write_end_));
}

void Wakeup::signal() {
    const char wake = 'w';
    // One byte makes read_end_ readable to WSAPoll; the result of send is not checked.
    send(native(write_end_), &wake, 1, 0);
}

} // namespace zorvane::sockets
