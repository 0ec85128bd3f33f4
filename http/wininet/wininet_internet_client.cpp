#include "http/wininet/wininet_internet_client.h"

#include "http/request_line.h"
#include "http/wininet/wininet_exchange.h"

#include <limits>
#include <string>

namespace zorvane::http {

namespace {

static_assert(flag_reload == INTERNET_FLAG_RELOAD && flag_need_file == INTERNET_FLAG_NEED_FILE &&
              flag_no_cookies == INTERNET_FLAG_NO_COOKIES &&
              flag_no_auto_redirect == INTERNET_FLAG_NO_AUTO_REDIRECT &&
              flag_secure == INTERNET_FLAG_SECURE &&
              flag_ignore_redirect_to_https == INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS);
static_assert(error_invalid_handle == ERROR_INVALID_HANDLE &&
              error_invalid_parameter == ERROR_INVALID_PARAMETER &&
              error_insufficient_buffer == ERROR_INSUFFICIENT_BUFFER &&
              error_timeout == ERROR_INTERNET_TIMEOUT &&
              error_incorrect_handle_state == ERROR_INTERNET_INCORRECT_HANDLE_STATE &&
              error_cannot_connect == ERROR_INTERNET_CANNOT_CONNECT &&
              error_header_not_found == ERROR_HTTP_HEADER_NOT_FOUND &&
              error_invalid_header == ERROR_HTTP_INVALID_HEADER);

// The request flags the caller may choose; anything else (such as turning
// certificate checks off) is not the caller's to ask for.
constexpr std::uint32_t caller_flags = flag_reload | flag_no_cookies | flag_no_auto_redirect |
                                       flag_secure | flag_ignore_redirect_to_https;

// Replies are read into memory whole, so WinInet need not keep a file of
// them: a quote fetched eleven times a second has no place in the disk cache.
// Nor may WinInet ever ask the user anything.
constexpr DWORD own_flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI;

// What stands behind each kind of handle.
struct Opened : BufferedClient::Object {
    std::shared_ptr<const NativeHandle> native;
};
struct Internet final : Opened {};
struct Connection final : Opened {};
struct Request final : BufferedClient::RequestObject {
    std::shared_ptr<const NativeHandle> native;
    std::string verb;
};

} // namespace

WinInetInternetClient::WinInetInternetClient(ClientLimits limits)
    : limits_(limits) {}

WinInetInternetClient::~WinInetInternetClient() {
    if (worker_ != nullptr) {
        worker_->finish(limits_.total_timeout_ms);
    }
}

template <typename T>
std::shared_ptr<T> WinInetInternetClient::keep_opened(void* opened,
                                                      std::shared_ptr<const NativeHandle> parent) {
    if (opened == nullptr) {
        last_error_ = static_cast<std::uint32_t>(GetLastError());
        return nullptr;
    }
    auto object = std::make_shared<T>();
    object->native = std::make_shared<const NativeHandle>(opened, std::move(parent));
    keep(reinterpret_cast<InternetHandle>(opened), object);
    return object;
}

namespace {

// The handle given out for an object, or null for none.
template <typename T>
InternetHandle handle_of(const std::shared_ptr<T>& object) {
    return object == nullptr ? null_handle
                             : reinterpret_cast<InternetHandle>(object->native->handle);
}

} // namespace

InternetHandle WinInetInternetClient::open(std::string_view agent, AccessType access,
                                           std::string_view proxy) {
    // The agent becomes a header line of its own; it may not start another.
    const std::string agent_text(agent.substr(0, agent.find_first_of("\r\n")));
    const std::string proxy_text(proxy);
    // Direct unless a proxy is asked for: the "preconfigured" type would take
    // the system's proxy, or under wine even http_proxy for 127.0.0.1.
    const bool through_proxy = access == AccessType::proxy;
    HINTERNET internet = InternetOpenA(
        agent_text.c_str(), through_proxy ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT,
        through_proxy ? proxy_text.c_str() : nullptr, through_proxy ? "" : nullptr, 0);
    if (internet != nullptr) {
        // One attempt per connection; the connect time-out bounds it.
        DWORD retries = 1;
        InternetSetOptionA(internet, INTERNET_OPTION_CONNECT_RETRIES, &retries, sizeof retries);
    }
    return handle_of(keep_opened<Internet>(internet, nullptr));
}

InternetHandle WinInetInternetClient::connect(InternetHandle internet, std::string_view host,
                                              int port) {
    const std::shared_ptr<const Internet> parent = find<const Internet>(internet);
    if (parent == nullptr) {
        return null_handle;
    }
    if (!acceptable_host(host) || port < 0 || port > 65535) {
        last_error_ = ERROR_INVALID_PARAMETER;
        return null_handle;
    }
    const std::string host_text(host);
    HINTERNET connection = InternetConnectA(parent->native->handle, host_text.c_str(),
                                            static_cast<INTERNET_PORT>(port), nullptr, nullptr,
                                            INTERNET_SERVICE_HTTP, 0, 0);
    return handle_of(keep_opened<Connection>(connection, parent->native));
}

InternetHandle WinInetInternetClient::open_request(InternetHandle connection, std::string_view verb,
                                                   std::string_view object_path,
                                                   std::string_view version, std::uint32_t flags) {
    const std::shared_ptr<const Connection> parent = find<const Connection>(connection);
    if (parent == nullptr) {
        return null_handle;
    }
    if (!acceptable_verb(verb) || !(version == "HTTP/1.1" || version == "HTTP/1.0")) {
        last_error_ = ERROR_INVALID_PARAMETER;
        return null_handle;
    }
    const std::string verb_text(verb);
    const std::string path = percent_encode_path(object_path);
    const std::string version_text(version);
    HINTERNET opened = HttpOpenRequestA(parent->native->handle, verb_text.c_str(), path.c_str(),
                                        version_text.c_str(), nullptr, nullptr,
                                        (flags & caller_flags) | own_flags, 0);
    const std::shared_ptr<Request> request = keep_opened<Request>(opened, parent->native);
    if (request != nullptr) {
        request->verb = verb_text;
    }
    return handle_of(request);
}

bool WinInetInternetClient::send_request(InternetHandle handle, std::string_view headers,
                                         const unsigned char* body, std::size_t body_length) {
    const std::shared_ptr<Request> request = find<Request>(handle);
    if (request == nullptr) {
        return false;
    }
    constexpr std::size_t most = std::numeric_limits<DWORD>::max();
    if (headers.size() > most || body_length > most) {
        return fail(*request, ERROR_INVALID_PARAMETER);
    }
    const std::shared_ptr<Exchange> exchange =
        prepare_exchange(request->native, request->verb, limits_, headers, body, body_length);
    if (worker_ == nullptr) {
        worker_ = ExchangeWorker::start();
        if (worker_ == nullptr) {
            return fail(*request, ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    worker_->hand(exchange);
    if (!await_exchange(*exchange)) {
        // The worker goes on with the exchange alone and ends with it; the
        // next exchange gets a fresh one rather than wait behind it.
        worker_->retire();
        worker_.reset();
        return fail(*request, error_timeout);
    }
    if (exchange->error != 0) {
        return fail(*request, exchange->error);
    }
    return succeed(*request, std::move(exchange->head), std::move(exchange->body),
                   exchange->head_cut);
}

} // namespace zorvane::http
