#pragma once

// The InternetClient on libcurl. Each request is performed in full, blocking,
// by send_request; read() then hands out the buffered body in pieces and
// query_raw_headers() the final response's head.
//
// What the caller may rely on:
// - Redirects are followed unless flag_no_auto_redirect is set; from an https
//   URL only to https, from an http URL to https only with
//   flag_ignore_redirect_to_https. The head is always the final response's.
// - Every request opens a connection of its own and closes it at its end;
//   no connection, reply, cookie or header passes to the next request. Only
//   resolved host names are kept between requests, each for
//   CurlLimits::name_cache_seconds, so that a quote service is not looked up
//   anew for every quote.
// - Cookies are kept in memory for the one request (so a cookie set by a
//   redirect goes along to its target) unless flag_no_cookies is set.
// - Proxy text "host:port" serves every scheme; "http=host:port" (entries may
//   be separated by spaces or ";") only the scheme named. Proxy settings in
//   the environment are never used.
// - https certificates and host names are verified.
// - On the wire: Host, then User-Agent from the agent, then the caller's
//   header lines in their order; curl adds no Accept, Expect or Content-Type
//   of its own. Bytes of a path that cannot stand in a request line (blanks,
//   control bytes, bytes of 0x80 and above) go out percent-encoded.
// - A failed exchange (refused, dropped, cut short, timed out, body over the
//   bound) leaves neither body nor head: read() gives 0 at once and
//   query_raw_headers() fails.
// - last_error(): error_timeout when the connection did not stand within the
//   connect time-out or the exchange did not end within the total one;
//   error_cannot_connect when the connection was refused; otherwise the
//   WinInet number that fits best (see curl_internet_client.cpp); read() and
//   query_raw_headers() after a failed exchange repeat its number.
//
// One client serves one thread at a time. Handles stay valid until closed;
// closing a parent does not invalidate its children.

#include "http/buffered_client.h"
#include "http/client_limits.h"

#include <cstddef>
#include <memory>

namespace zorvane::http {

// The bounds of every client, and curl's own name cache.
struct CurlLimits : ClientLimits {
    // How long a resolved host name is used before it is looked up again,
    // so that a changed address is picked up; 0 looks every name up anew.
    long name_cache_seconds = 60;
};

class CurlInternetClient final : public BufferedClient {
public:
    explicit CurlInternetClient(CurlLimits limits = {});
    ~CurlInternetClient() override;
    CurlInternetClient(const CurlInternetClient&) = delete;
    CurlInternetClient& operator=(const CurlInternetClient&) = delete;

    InternetHandle open(std::string_view agent, AccessType access, std::string_view proxy) override;
    InternetHandle connect(InternetHandle internet, std::string_view host, int port) override;
    InternetHandle open_request(InternetHandle connection, std::string_view verb,
                                std::string_view object_path, std::string_view version,
                                std::uint32_t flags) override;
    bool send_request(InternetHandle request, std::string_view headers, const unsigned char* body,
                      std::size_t body_length) override;

    // The curl handles the requests share, and the transfer under way.
    struct Curl;

private:
    CurlLimits limits_;
    std::unique_ptr<Curl> curl_;
    InternetHandle next_handle_ = 1;
};

} // namespace zorvane::http
