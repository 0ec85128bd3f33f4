#include "http/wininet/wininet_internet_client.h"

#include "http/request_line.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include <process.h>
#include <windows.h>
#include <wininet.h>

namespace zorvane::http {

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

static_assert(flag_reload == INTERNET_FLAG_RELOAD && flag_need_file == INTERNET_FLAG_NEED_FILE &&
              flag_no_cookies == INTERNET_FLAG_NO_COOKIES &&
              flag_no_auto_redirect == INTERNET_FLAG_NO_AUTO_REDIRECT &&
              flag_secure == INTERNET_FLAG_SECURE &&
              flag_ignore_redirect_to_https == INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS);
static_assert(error_timeout == ERROR_INTERNET_TIMEOUT &&
              error_cannot_connect == ERROR_INTERNET_CANNOT_CONNECT);

// The request flags the caller may choose; anything else (such as turning
// certificate checks off) is not the caller's to ask for.
constexpr std::uint32_t caller_flags = flag_reload | flag_no_cookies | flag_no_auto_redirect |
                                       flag_secure | flag_ignore_redirect_to_https;

// Replies are read into memory whole, so WinInet need not keep a file of
// them: a quote fetched eleven times a second has no place in the disk cache.
// Nor may WinInet ever ask the user anything.
constexpr DWORD own_flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI;

constexpr std::size_t read_piece = 16 * 1024;

HINTERNET as_native(InternetHandle handle) {
    return reinterpret_cast<HINTERNET>(handle);
}

void set_timeout(HINTERNET handle, DWORD option, long milliseconds) {
    DWORD value = static_cast<DWORD>(std::max(milliseconds, 1L));
    InternetSetOptionA(handle, option, &value, sizeof value);
}

long remaining_ms(Clock::time_point deadline) {
    return static_cast<long>(
        std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()).count());
}

// WinInet's number for a failure; some WinInets (wine's) pass on the socket's
// own number for a connection that was reset or aborted.
std::uint32_t wininet_number(DWORD error) {
    switch (error) {
    case WSAECONNRESET:
        return ERROR_INTERNET_CONNECTION_RESET;
    case WSAECONNABORTED:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    default:
        return static_cast<std::uint32_t>(error);
    }
}

// An HttpQueryInfoA text, empty when the reply has none.
std::string query_text(HINTERNET handle, DWORD level) {
    DWORD length = 0;
    HttpQueryInfoA(handle, level, nullptr, &length, nullptr);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || length == 0) {
        return {};
    }
    std::string text(length, '\0');
    if (!HttpQueryInfoA(handle, level, text.data(), &length, nullptr)) {
        return {};
    }
    text.resize(std::min<std::size_t>(length, text.size()));
    return text;
}

// The number a header announces; -1 for none or one that is not a plain
// number.
long long announced_number(const std::string& text) {
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    return std::stoll(text);
}

// Some WinInets (wine's) cut a header line after 4095 bytes without saying
// so. A line that long may have been cut: the head is then not the one that
// came, and must not be handed out as if it were.
bool has_cut_line(std::string_view head) {
    constexpr std::size_t longest_whole_line = 4094;
    std::size_t at = 0;
    while (at < head.size()) {
        const std::size_t end = std::min(head.find("\r\n", at), head.size());
        if (end - at > longest_whole_line) {
            return true;
        }
        at = end + 2;
    }
    return false;
}

// A reply with a status that forbids a body, or to a request that asks for
// none, is complete without the bytes its Content-Length announces.
bool body_may_be_absent(const std::string& verb, long long status) {
    return verb == "HEAD" || (status >= 100 && status < 200) || status == 204 || status == 304;
}

} // namespace

namespace {

// One exchange, as the thread that performs it sees it. Shared between that
// thread and the caller, who may stop waiting for it.
struct Exchange {
    HINTERNET request = nullptr;
    std::string verb;
    ClientLimits limits;
    Clock::time_point deadline;
    std::string headers;
    std::vector<unsigned char> body_out;

    std::mutex mutex;
    std::condition_variable finished;
    bool connected = false; // the connection stands (or a pooled one was taken)
    bool done = false;
    std::uint32_t error = 0; // 0: a whole reply arrived in time
    std::string head;
    bool head_cut = false;
    std::string body;
};

// Sends the request and reads the head and the whole body; the failure number
// or 0.
std::uint32_t exchange_reply(Exchange& exchange, std::string& head, bool& head_cut,
                             std::string& body) {
    HINTERNET request = exchange.request;
    const ClientLimits& limits = exchange.limits;
    const Clock::time_point deadline = exchange.deadline;

    // Connecting, sending and waiting for the head each get the whole bound
    // at most; redirects are followed within the same call.
    set_timeout(request, INTERNET_OPTION_CONNECT_TIMEOUT,
                std::min(limits.connect_timeout_ms, limits.total_timeout_ms));
    set_timeout(request, INTERNET_OPTION_SEND_TIMEOUT, limits.total_timeout_ms);
    set_timeout(request, INTERNET_OPTION_RECEIVE_TIMEOUT, limits.total_timeout_ms);
    const std::string& headers = exchange.headers;
    if (!HttpSendRequestA(request, headers.empty() ? nullptr : headers.data(),
                          static_cast<DWORD>(headers.size()),
                          exchange.body_out.empty() ? nullptr : exchange.body_out.data(),
                          static_cast<DWORD>(exchange.body_out.size()))) {
        const std::uint32_t error = wininet_number(GetLastError());
        return remaining_ms(deadline) <= 0 ? error_timeout : error;
    }

    head = query_text(request, HTTP_QUERY_RAW_HEADERS_CRLF);
    // WinInet takes a reply that does not begin with a status line for an
    // HTTP/0.9 one and makes up a head of a status line alone; a head cut
    // short before its first header line looks the same. Neither is a reply.
    const std::size_t status_end = head.find("\r\n");
    if (head.rfind("HTTP/", 0) != 0 || status_end == std::string::npos ||
        head.size() <= status_end + 2 || head.compare(status_end, 4, "\r\n\r\n") == 0) {
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    }
    while (!head.ends_with("\r\n\r\n")) {
        head += "\r\n";
    }
    if (has_cut_line(head)) {
        head_cut = true;
    }
    const long long status = announced_number(query_text(request, HTTP_QUERY_STATUS_CODE));
    const long long announced = announced_number(query_text(request, HTTP_QUERY_CONTENT_LENGTH));
    if (announced > static_cast<long long>(limits.max_body_bytes)) {
        return ERROR_HTTP_INVALID_SERVER_RESPONSE; // over the bound
    }

    std::array<char, read_piece> piece{};
    for (;;) {
        const long left = remaining_ms(deadline);
        if (left <= 0) {
            return error_timeout;
        }
        set_timeout(request, INTERNET_OPTION_RECEIVE_TIMEOUT, left);
        // A read waits until its buffer is full, each piece of a drip-fed
        // body within the time-out: ask first how much has arrived and read
        // no more. The answer may be 0 before the next bytes have come, not
        // only at the end (wine answers so now and then), so then one byte is
        // read, which waits for the next byte or the end.
        DWORD available = 0;
        DWORD got = 0;
        const bool ok =
            InternetQueryDataAvailable(request, &available, 0, 0) &&
            InternetReadFile(request, piece.data(),
                             std::clamp(available, DWORD{1}, static_cast<DWORD>(piece.size())),
                             &got);
        if (!ok) {
            const std::uint32_t error = wininet_number(GetLastError());
            return remaining_ms(deadline) <= 0 ? error_timeout : error;
        }
        if (got == 0) {
            break;
        }
        if (body.size() + got > limits.max_body_bytes) {
            return ERROR_HTTP_INVALID_SERVER_RESPONSE; // over the bound
        }
        body.append(piece.data(), got);
    }
    if (announced >= 0 && body.size() < static_cast<std::size_t>(announced) &&
        !body_may_be_absent(exchange.verb, status)) {
        return ERROR_INTERNET_CONNECTION_ABORTED; // cut short
    }
    return 0;
}

// WinInet's news of an exchange; the context is the Exchange while its thread
// performs it, and 0 (no news) before and after.
void CALLBACK take_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
    switch (status) {
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
    case INTERNET_STATUS_SENDING_REQUEST:
    case INTERNET_STATUS_REQUEST_SENT:
    case INTERNET_STATUS_RECEIVING_RESPONSE:
    case INTERNET_STATUS_RESPONSE_RECEIVED: {
        auto& exchange = *reinterpret_cast<Exchange*>(context);
        const std::lock_guard lock(exchange.mutex);
        exchange.connected = true;
        exchange.finished.notify_all();
        break;
    }
    default:
        break;
    }
}

void set_context(HINTERNET request, Exchange* exchange) {
    auto context = reinterpret_cast<DWORD_PTR>(exchange);
    InternetSetOptionA(request, INTERNET_OPTION_CONTEXT_VALUE, &context, sizeof context);
}

void perform(const std::shared_ptr<Exchange>& exchange) {
    std::string head;
    bool head_cut = false;
    std::string body;
    // WinInet tells when the connection stands only to a handle with a
    // context; the context lives as long as this thread holds the exchange.
    InternetSetStatusCallback(exchange->request, take_status);
    set_context(exchange->request, exchange.get());
    const std::uint32_t error = exchange_reply(*exchange, head, head_cut, body);
    set_context(exchange->request, nullptr);
    const std::lock_guard lock(exchange->mutex);
    exchange->error = error;
    exchange->head = std::move(head);
    exchange->head_cut = head_cut;
    exchange->body = std::move(body);
    exchange->done = true;
    exchange->finished.notify_all();
}

// Starts `perform` on a thread of the system's own, which holds the exchange
// until it ends. Not std::thread: its pthreads layer in this toolchain, when
// detached threads come and go several times a second, now and then starts
// one with another's argument or none, and the program crashes.
bool start_performing(std::shared_ptr<Exchange> exchange) {
    auto held = std::make_unique<std::shared_ptr<Exchange>>(std::move(exchange));
    const auto run = [](void* parameter) -> unsigned {
        const std::unique_ptr<std::shared_ptr<Exchange>> taken(
            static_cast<std::shared_ptr<Exchange>*>(parameter));
        perform(*taken);
        return 0;
    };
    const auto thread = _beginthreadex(nullptr, 0, run, held.get(), 0, nullptr);
    if (thread == 0) {
        return false;
    }
    held.release(); // the thread's now
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
}

} // namespace

WinInetInternetClient::WinInetInternetClient(ClientLimits limits)
    : limits_(limits) {}

WinInetInternetClient::~WinInetInternetClient() {
    // Children first; closing a parent would take its children along anyway.
    for (const Kind kind : {Kind::request, Kind::connection, Kind::internet}) {
        for (const auto& [handle, entry] : entries_) {
            if (entry.kind == kind) {
                InternetCloseHandle(as_native(handle));
            }
        }
    }
}

WinInetInternetClient::Entry* WinInetInternetClient::find(InternetHandle handle, Kind kind) {
    const auto found = entries_.find(handle);
    if (found == entries_.end() || found->second.kind != kind) {
        last_error_ = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    return &found->second;
}

InternetHandle WinInetInternetClient::keep(void* native, Kind kind, InternetHandle parent) {
    if (native == nullptr) {
        last_error_ = static_cast<std::uint32_t>(GetLastError());
        return null_handle;
    }
    const auto handle = reinterpret_cast<InternetHandle>(native);
    entries_[handle] = Entry{.kind = kind, .parent = parent};
    last_error_ = 0;
    return handle;
}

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
    return keep(internet, Kind::internet, null_handle);
}

InternetHandle WinInetInternetClient::connect(InternetHandle internet, std::string_view host,
                                              int port) {
    if (find(internet, Kind::internet) == nullptr) {
        return null_handle;
    }
    if (!acceptable_host(host) || port < 0 || port > 65535) {
        last_error_ = ERROR_INVALID_PARAMETER;
        return null_handle;
    }
    const std::string host_text(host);
    return keep(InternetConnectA(as_native(internet), host_text.c_str(),
                                 static_cast<INTERNET_PORT>(port), nullptr, nullptr,
                                 INTERNET_SERVICE_HTTP, 0, 0),
                Kind::connection, internet);
}

InternetHandle WinInetInternetClient::open_request(InternetHandle connection, std::string_view verb,
                                                   std::string_view object_path,
                                                   std::string_view version, std::uint32_t flags) {
    if (find(connection, Kind::connection) == nullptr) {
        return null_handle;
    }
    if (!acceptable_verb(verb) || !(version == "HTTP/1.1" || version == "HTTP/1.0")) {
        last_error_ = ERROR_INVALID_PARAMETER;
        return null_handle;
    }
    const std::string verb_text(verb);
    const std::string path = percent_encode_path(object_path);
    const std::string version_text(version);
    const InternetHandle request =
        keep(HttpOpenRequestA(as_native(connection), verb_text.c_str(), path.c_str(),
                              version_text.c_str(), nullptr, nullptr,
                              (flags & caller_flags) | own_flags, 0),
             Kind::request, connection);
    if (request != null_handle) {
        entries_[request].verb = verb_text;
    }
    return request;
}

bool WinInetInternetClient::fail(Entry& entry, std::uint32_t error) {
    entry.complete = false;
    entry.head_cut = false;
    entry.error = error;
    entry.head.clear();
    entry.body.clear();
    entry.read_offset = 0;
    last_error_ = error;
    return false;
}

bool WinInetInternetClient::send_request(InternetHandle handle, std::string_view headers,
                                         const unsigned char* body, std::size_t body_length) {
    Entry* entry = find(handle, Kind::request);
    if (entry == nullptr) {
        return false;
    }
    fail(*entry, 0);
    constexpr std::size_t most = std::numeric_limits<DWORD>::max();
    if (headers.size() > most || body_length > most) {
        return fail(*entry, ERROR_INVALID_PARAMETER);
    }
    auto exchange = std::make_shared<Exchange>();
    exchange->request = as_native(handle);
    exchange->verb = entry->verb;
    exchange->limits = limits_;
    exchange->deadline = Clock::now() + Milliseconds(limits_.total_timeout_ms);
    exchange->headers = headers;
    if (body != nullptr) {
        exchange->body_out.assign(body, body + body_length);
    }

    // WinInet may block for far longer than its time-outs say (wine's waits
    // for a connection as long as the system's TCP does, some 20 to 130 s),
    // so the exchange runs on a thread of its own and the caller waits no
    // longer than the whole bound. An exchange given up on finishes in the
    // background; closing its handles makes it end sooner.
    const Clock::time_point connect_deadline =
        Clock::now() + Milliseconds(std::min(limits_.connect_timeout_ms, limits_.total_timeout_ms));
    if (!start_performing(exchange)) {
        return fail(*entry, ERROR_NOT_ENOUGH_MEMORY);
    }
    std::unique_lock lock(exchange->mutex);
    if (!exchange->finished.wait_until(lock, connect_deadline,
                                       [&] { return exchange->connected || exchange->done; }) ||
        !exchange->finished.wait_until(lock, exchange->deadline, [&] { return exchange->done; })) {
        return fail(*entry, error_timeout);
    }
    if (exchange->error != 0) {
        return fail(*entry, exchange->error);
    }
    entry->head = std::move(exchange->head);
    entry->head_cut = exchange->head_cut;
    entry->body = std::move(exchange->body);
    entry->complete = true;
    entry->error = 0;
    last_error_ = 0;
    return true;
}

std::size_t WinInetInternetClient::read(InternetHandle handle, unsigned char* buffer,
                                        std::size_t capacity) {
    Entry* entry = find(handle, Kind::request);
    if (entry == nullptr) {
        return 0;
    }
    if (buffer == nullptr) {
        last_error_ = ERROR_INVALID_PARAMETER;
        return 0;
    }
    last_error_ = entry->error;
    const std::size_t count = std::min(capacity, entry->body.size() - entry->read_offset);
    std::copy_n(entry->body.data() + entry->read_offset, count, buffer);
    entry->read_offset += count;
    return count;
}

bool WinInetInternetClient::query_raw_headers(InternetHandle handle, char* buffer,
                                              std::size_t& length) {
    const Entry* entry = find(handle, Kind::request);
    if (entry == nullptr) {
        return false;
    }
    if (!entry->complete) {
        last_error_ = entry->error != 0 ? entry->error : ERROR_HTTP_HEADER_NOT_FOUND;
        return false;
    }
    if (entry->head_cut) {
        last_error_ = ERROR_HTTP_INVALID_HEADER;
        return false;
    }
    const std::string& head = entry->head;
    if (buffer == nullptr || head.size() + 1 > length) {
        length = head.size() + 1; // the room it needs, as WinInet reports it
        last_error_ = ERROR_INSUFFICIENT_BUFFER;
        return false;
    }
    std::copy(head.begin(), head.end(), buffer);
    buffer[head.size()] = '\0';
    length = head.size();
    last_error_ = 0;
    return true;
}

void WinInetInternetClient::close(InternetHandle handle) {
    if (entries_.find(handle) == entries_.end()) {
        last_error_ = ERROR_INVALID_HANDLE;
        return;
    }
    InternetCloseHandle(as_native(handle));
    // WinInet closes the handles opened under this one with it: forget them,
    // since their numbers may come back for new handles.
    std::vector<InternetHandle> gone{handle};
    for (std::size_t at = 0; at < gone.size(); ++at) {
        for (const auto& [child, entry] : entries_) {
            if (entry.parent == gone[at]) {
                gone.push_back(child);
            }
        }
    }
    for (const InternetHandle closed : gone) {
        entries_.erase(closed);
    }
    last_error_ = 0;
}

} // namespace zorvane::http
