#pragma once

// The InternetClient on the system's WinInet. Each call maps onto the WinInet
// call of the same name (InternetOpenA, InternetConnectA, HttpOpenRequestA,
// HttpSendRequestA, InternetReadFile, HttpQueryInfoA, InternetCloseHandle);
// send_request sends the request and reads the whole reply, in pieces, before
// it returns, so that read() and query_raw_headers() hand out only a reply
// that arrived complete and within the bounds.
//
// What the caller may rely on:
// - An empty proxy is a direct connection: neither the system's proxy
//   settings nor the environment's http_proxy are used. A proxy text is
//   WinInet's own ("host:port" for every scheme, "http=host:port" for one).
// - Redirects, cookies and https certificate checks are WinInet's; the flags
//   word is WinInet's. Replies never go into WinInet's disk cache.
// - A head with a header line that WinInet may have cut short is not handed
//   out (query_raw_headers() fails with ERROR_HTTP_INVALID_HEADER); the body
//   is.
// - Bytes of a path that cannot stand in a request line (blanks, control
//   bytes, bytes of 0x80 and above) go out percent-encoded.
// - A failed exchange (refused, dropped, cut short, not HTTP, timed out, body
//   over the bound) leaves neither body nor head: read() gives 0 at once,
//   query_raw_headers() fails, and last_error() tells why: error_timeout when
//   the connection did not stand within the connect time-out or the exchange
//   did not end within the total one, error_cannot_connect when the
//   connection was refused, ERROR_INTERNET_CONNECTION_ABORTED for a body cut
//   short, ERROR_HTTP_INVALID_SERVER_RESPONSE for a reply that is not HTTP or
//   a body over the bound, otherwise WinInet's own number. read() and
//   query_raw_headers() after a failed exchange repeat its number.
//
// One client serves one thread at a time. Closing a handle closes the
// handles opened under it too.

#include "http/client_limits.h"
#include "http/internet_client.h"

#include <cstddef>
#include <map>
#include <string>

namespace zorvane::http {

class WinInetInternetClient final : public InternetClient {
public:
    explicit WinInetInternetClient(ClientLimits limits = {});
    ~WinInetInternetClient() override;
    WinInetInternetClient(const WinInetInternetClient&) = delete;
    WinInetInternetClient& operator=(const WinInetInternetClient&) = delete;

    InternetHandle open(std::string_view agent, AccessType access, std::string_view proxy) override;
    InternetHandle connect(InternetHandle internet, std::string_view host, int port) override;
    InternetHandle open_request(InternetHandle connection, std::string_view verb,
                                std::string_view object_path, std::string_view version,
                                std::uint32_t flags) override;
    bool send_request(InternetHandle request, std::string_view headers, const unsigned char* body,
                      std::size_t body_length) override;
    std::size_t read(InternetHandle request, unsigned char* buffer, std::size_t capacity) override;
    bool query_raw_headers(InternetHandle request, char* buffer, std::size_t& length) override;
    void close(InternetHandle handle) override;
    std::uint32_t last_error() const override { return last_error_; }

private:
    enum class Kind { internet, connection, request };
    struct Entry {
        Kind kind;
        InternetHandle parent = null_handle;
        std::string verb{};    // requests only
        bool complete = false; // a whole reply arrived
        // Why the exchange failed; before it is sent, that it has not been
        // (ERROR_INTERNET_INCORRECT_HANDLE_STATE).
        std::uint32_t error = 12019;
        std::string head{};
        bool head_cut = false; // WinInet may have cut a line of it
        std::string body{};
        std::size_t read_offset = 0;
    };

    Entry* find(InternetHandle handle, Kind kind);
    InternetHandle keep(void* handle, Kind kind, InternetHandle parent);
    // Fails the request in hand with `error`; always false.
    bool fail(Entry& entry, std::uint32_t error);

    ClientLimits limits_;
    std::map<InternetHandle, Entry> entries_;
    std::uint32_t last_error_ = 0;
};

} // namespace zorvane::http
