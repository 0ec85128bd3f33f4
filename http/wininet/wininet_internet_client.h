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
// - send_request returns within the bounds whatever WinInet does: the
//   exchange runs on a worker thread that the client keeps from one exchange
//   to the next. An exchange given up on at a time-out is left to its worker,
//   which ends with it; it keeps its handles open until then, and nothing of
//   it reaches a later request, which a fresh worker takes.
//
// One client serves one thread at a time. Handles stay valid until closed;
// closing a parent does not invalidate its children.

#include "http/buffered_client.h"
#include "http/client_limits.h"

#include <cstddef>
#include <memory>

namespace zorvane::http {

class ExchangeWorker;
struct NativeHandle;

class WinInetInternetClient final : public BufferedClient {
public:
    explicit WinInetInternetClient(ClientLimits limits = {});
    // Ends the worker; an exchange given up on still ends on its own.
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

private:
    // Gives out the handle WinInet opened under `parent` (none for a client
    // handle), for a new T; null, with WinInet's reason, when it opened none.
    template <typename T>
    std::shared_ptr<T> keep_opened(void* opened, std::shared_ptr<const NativeHandle> parent);

    ClientLimits limits_;
    // The worker for the next exchange; none before the first exchange and
    // after one was given up on.
    std::shared_ptr<ExchangeWorker> worker_;
};

} // namespace zorvane::http
