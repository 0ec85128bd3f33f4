#pragma once

// An InternetClient in front of another that keeps a dead service from
// holding up the window. Every request blocks the GUI thread, and a service
// that accepts connections but never answers makes each one wait the whole
// time-out (5 s), while the window asks for eleven quotes a second.
//
// So once a request to a host (and port) has failed by running into a
// time-out, further requests to that host fail at once for `interval_ms`:
// connect() gives a null handle, which http_request turns into an empty body
// like any other failure, and last_error() gives error_timeout. The first
// request after the interval tries the host again; a request that succeeds
// ends the back-off at once. Refused connections and other quick failures
// change nothing. Other hosts are not affected.
//
// The interval: a silent service then blocks the window for one time-out
// (5 s) in every 5 s + 23 s, so a key press waits more than 1 s only in the
// first 4 s of those 28 s (about 14% of the time, and at most 20% of any
// minute); and quotes are back at most 5 s + 23 s + one tick (1 s) after the
// service is, when it came back just as a try had begun: 29 s.

#include "core/clock.h"
#include "http/internet_client.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace zorvane::http {

inline constexpr std::int64_t default_back_off_ms = 23'000;

class BackOffClient final : public InternetClient {
public:
    BackOffClient(InternetClient& client, const core::Clock& clock,
                  std::int64_t interval_ms = default_back_off_ms);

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
    std::uint32_t last_error() const override;

private:
    using Host = std::pair<std::string, int>;

    InternetClient& client_;
    const core::Clock& clock_;
    std::int64_t interval_ms_;
    std::map<Host, std::int64_t> backed_off_until_;
    // The host behind each open connection and request handle.
    std::map<InternetHandle, Host> hosts_;
    bool refused_ = false; // the last call was refused here, not by the client
};

} // namespace zorvane::http
