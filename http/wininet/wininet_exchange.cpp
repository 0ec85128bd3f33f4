#include "http/wininet/wininet_exchange.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>

#include <process.h>

namespace zorvane::http {

namespace {

using Milliseconds = std::chrono::milliseconds;

constexpr std::size_t read_piece = 16 * 1024;

void set_timeout(HINTERNET handle, DWORD option, long milliseconds) {
    DWORD value = static_cast<DWORD>(std::max(milliseconds, 1L));
    InternetSetOptionA(handle, option, &value, sizeof value);
}

long remaining_ms(ExchangeClock::time_point deadline) {
    return static_cast<long>(
        std::chrono::duration_cast<Milliseconds>(deadline - ExchangeClock::now()).count());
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

// Why a call just failed; a failure at or after the deadline is the
// time-out's.
std::uint32_t failure(ExchangeClock::time_point deadline) {
    const std::uint32_t error = wininet_number(GetLastError());
    return remaining_ms(deadline) <= 0 ? ERROR_INTERNET_TIMEOUT : error;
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

// Sends the request and takes the head of the reply; the failure number or 0.
std::uint32_t send_and_take_head(Exchange& exchange, std::string& head, bool& head_cut) {
    HINTERNET request = exchange.request->handle;
    const ClientLimits& limits = exchange.limits;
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
        return failure(exchange.deadline);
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
    head_cut = has_cut_line(head);
    return 0;
}

// Reads the whole body, within the deadline and the bound; the failure number
// or 0.
std::uint32_t read_body(const Exchange& exchange, std::string& body) {
    HINTERNET request = exchange.request->handle;
    const long long status = announced_number(query_text(request, HTTP_QUERY_STATUS_CODE));
    const long long announced = announced_number(query_text(request, HTTP_QUERY_CONTENT_LENGTH));
    const std::size_t bound = exchange.limits.max_body_bytes;
    if (announced > static_cast<long long>(bound)) {
        return ERROR_HTTP_INVALID_SERVER_RESPONSE; // over the bound
    }
    std::array<char, read_piece> piece{};
    for (;;) {
        const long left = remaining_ms(exchange.deadline);
        if (left <= 0) {
            return ERROR_INTERNET_TIMEOUT;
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
            return failure(exchange.deadline);
        }
        if (got == 0) {
            break;
        }
        if (body.size() + got > bound) {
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

// WinInet's news of an exchange; the context is the Exchange while a worker
// performs it, and 0 (no news) before and after.
void CALLBACK take_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
    switch (status) {
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
    case INTERNET_STATUS_SENDING_REQUEST:
    case INTERNET_STATUS_REQUEST_SENT:
    case INTERNET_STATUS_RECEIVING_RESPONSE:
    case INTERNET_STATUS_RESPONSE_RECEIVED: {
        // No one is woken for it: the caller looks only once the connect
        // deadline has passed.
        auto& exchange = *reinterpret_cast<Exchange*>(context);
        const std::lock_guard lock(exchange.monitor);
        exchange.connected = true;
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

void perform(Exchange& exchange) {
    std::string head;
    bool head_cut = false;
    std::string body;
    // WinInet tells when the connection stands only to a handle with a
    // context; the context lives as long as the worker holds the exchange.
    HINTERNET request = exchange.request->handle;
    InternetSetStatusCallback(request, take_status);
    set_context(request, &exchange);
    std::uint32_t error = send_and_take_head(exchange, head, head_cut);
    if (error == 0) {
        error = read_body(exchange, body);
    }
    set_context(request, nullptr);
    {
        const std::lock_guard lock(exchange.monitor);
        exchange.error = error;
        exchange.head = std::move(head);
        exchange.head_cut = head_cut;
        exchange.body = std::move(body);
        exchange.done = true;
    }
    // The worker holds the exchange, and with it the monitor, until it has
    // woken the caller.
    exchange.monitor.notify_all();
}

} // namespace

NativeHandle::NativeHandle(HINTERNET opened, std::shared_ptr<const NativeHandle> opened_under)
    : handle(opened)
    , parent(std::move(opened_under)) {}

NativeHandle::~NativeHandle() {
    InternetCloseHandle(handle);
}

std::shared_ptr<Exchange> prepare_exchange(std::shared_ptr<const NativeHandle> request,
                                           std::string verb, const ClientLimits& limits,
                                           std::string_view headers, const unsigned char* body,
                                           std::size_t body_length) {
    auto exchange = std::make_shared<Exchange>();
    exchange->request = std::move(request);
    exchange->verb = std::move(verb);
    exchange->limits = limits;
    const ExchangeClock::time_point now = ExchangeClock::now();
    exchange->connect_deadline =
        now + Milliseconds(std::min(limits.connect_timeout_ms, limits.total_timeout_ms));
    exchange->deadline = now + Milliseconds(limits.total_timeout_ms);
    exchange->headers = headers;
    if (body != nullptr) {
        exchange->body_out.assign(body, body + body_length);
    }
    return exchange;
}

bool await_exchange(Exchange& exchange) {
    const std::lock_guard lock(exchange.monitor);
    const auto done = [&] { return exchange.done; };
    return exchange.monitor.wait_until(exchange.connect_deadline, done) ||
           (exchange.connected && exchange.monitor.wait_until(exchange.deadline, done));
}

// The thread is one of the system's own, not a std::thread: the pthreads
// layer of this toolchain, with threads coming and going several times a
// second, now and then started one with another's argument or none, and the
// program crashed. The thread holds the worker until it ends.
std::shared_ptr<ExchangeWorker> ExchangeWorker::start() {
    std::shared_ptr<ExchangeWorker> worker(new ExchangeWorker());
    auto held = std::make_unique<std::shared_ptr<ExchangeWorker>>(worker);
    const auto thread = _beginthreadex(nullptr, 0, &ExchangeWorker::run, held.get(), 0, nullptr);
    if (thread == 0) {
        return nullptr;
    }
    held.release(); // the thread's now
    worker->thread_ = reinterpret_cast<HANDLE>(thread);
    return worker;
}

ExchangeWorker::~ExchangeWorker() {
    if (thread_ != nullptr) {
        CloseHandle(thread_);
    }
}

void ExchangeWorker::hand(std::shared_ptr<Exchange> exchange) {
    {
        const std::lock_guard lock(monitor_);
        next_ = std::move(exchange);
    }
    monitor_.notify_all();
}

void ExchangeWorker::retire() {
    {
        const std::lock_guard lock(monitor_);
        retired_ = true;
    }
    monitor_.notify_all();
}

void ExchangeWorker::finish(long most_ms) {
    retire();
    WaitForSingleObject(thread_, static_cast<DWORD>(std::max(most_ms, 0L)));
}

unsigned __stdcall ExchangeWorker::run(void* parameter) {
    const std::unique_ptr<std::shared_ptr<ExchangeWorker>> held(
        static_cast<std::shared_ptr<ExchangeWorker>*>(parameter));
    ExchangeWorker& worker = **held;
    for (;;) {
        std::shared_ptr<Exchange> exchange;
        {
            const std::lock_guard lock(worker.monitor_);
            worker.monitor_.wait([&] { return worker.next_ != nullptr || worker.retired_; });
            if (worker.retired_) {
                return 0;
            }
            exchange = std::move(worker.next_);
        }
        perform(*exchange);
    }
}

} // namespace zorvane::http
