/*
 * Passes every call through to the wrapped client, but keeps, per host and port, the time until
 * which a timed-out host is refused. connect() records the host behind each new connection handle,
 * open_request() copies it to the request handle, send_request() uses it to start or end the
 * back-off, and close() forgets it. refused_ is set only by a refused connect() and cleared by
 * every other call, so last_error() reports error_timeout only until the next call.
 */
#include "http/back_off_client.h"

namespace zorvane::http {

BackOffClient::BackOffClient(InternetClient& client, const core::Clock& clock,
                             std::int64_t interval_ms)
    : client_(client)
    , clock_(clock)
    , interval_ms_(interval_ms) {}

InternetHandle BackOffClient::open(std::string_view agent, AccessType access,
                                   std::string_view proxy) {
    refused_ = false;
    return client_.open(agent, access, proxy);
}

InternetHandle BackOffClient::connect(InternetHandle internet, std::string_view host, int port) {
    Host key{std::string(host), port};
    const auto backed_off = backed_off_until_.find(key);
    // The entry is not erased when it runs out. For example, a time-out at 1000 ms with 23000 ms
    // gives 24000: connect() at 23999 is refused, and at 24000 it reaches the client again.
    if (backed_off != backed_off_until_.end() && clock_.now() < backed_off->second) {
        refused_ = true;
        return null_handle;
    }
    refused_ = false;
    const InternetHandle connection = client_.connect(internet, host, port);
    if (connection != null_handle) {
        // Only handles the client actually gave out are mapped, so close() can forget them.
        hosts_[connection] = std::move(key);
    }
    return connection;
}

InternetHandle BackOffClient::open_request(InternetHandle connection, std::string_view verb,
                                           std::string_view object_path, std::string_view version,
                                           std::uint32_t flags) {
    refused_ = false;
    const InternetHandle request =
        client_.open_request(connection, verb, object_path, version, flags);
    const auto host = hosts_.find(connection);
    // A request on a connection with no recorded host never starts or ends a back-off.
    if (request != null_handle && host != hosts_.end()) {
        hosts_[request] = host->second;
    }
    return request;
}

bool BackOffClient::send_request(InternetHandle request, std::string_view headers,
                                 const unsigned char* body, std::size_t body_length) {
    refused_ = false;
    const bool sent = client_.send_request(request, headers, body, body_length);
    const auto host = hosts_.find(request);
    if (host != hosts_.end()) {
        if (sent) {
            backed_off_until_.erase(host->second);
        } else if (client_.last_error() == error_timeout) {
            backed_off_until_[host->second] = clock_.now() + interval_ms_;
        }
    }
    return sent;
}

std::size_t BackOffClient::read(InternetHandle request, unsigned char* buffer,
                                std::size_t capacity) {
    refused_ = false;
    return client_.read(request, buffer, capacity);
}

bool BackOffClient::query_raw_headers(InternetHandle request, char* buffer, std::size_t& length) {
    refused_ = false;
    return client_.query_raw_headers(request, buffer, length);
}

void BackOffClient::close(InternetHandle handle) {
    refused_ = false;
    // Forgotten before the wrapped client closes it.
    hosts_.erase(handle);
    client_.close(handle);
}

std::uint32_t BackOffClient::last_error() const {
    return refused_ ? error_timeout : client_.last_error();
}

} // namespace zorvane::http
