// The CPU baseline of bench/windows_desktop_bench.sh for Zorvane.exe's
// quotes: what the system's WinInet itself costs for the same exchanges. On
// one thread it asks our local quote service for every symbol given once a
// second, and for one more every third second (as the floating window does),
// cycling through them. Each exchange is the one http_request makes: a
// client, connection and request of its own, the request flags and header
// lines of Zorvane.exe's client, the body read whole and the head queried,
// everything closed. It runs until it is ended.
//
// With --through-client the same exchanges go through the program's own
// quote path instead (QuoteService, http_request, the back-off and the
// WinInet client), without any window: beside the bare calls, what our HTTP
// layers add.
//
//   wininet_loop_baseline [--through-client] HOST PORT SYMBOL...

#include "core/clock.h"
#include "http/back_off_client.h"
#include "http/platform_client.h"
#include "quotes/quote_exchange.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include <wininet.h>

namespace {

// The flags and header lines Zorvane.exe's client puts on a quote request.
constexpr DWORD request_flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS |
                                INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI;
constexpr char header_lines[] =
    "Referer: http://finance.sina.com.cn/\r\nAccept: */*\r\nAccept-Language: zh-cn";
constexpr char agent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

void bare_exchange(const std::string& host, INTERNET_PORT port, const std::string& symbol) {
    const std::string path = "/list=s_" + symbol;
    HINTERNET internet = InternetOpenA(agent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET connection = InternetConnectA(internet, host.c_str(), port, nullptr, nullptr,
                                            INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequestA(connection, "GET", path.c_str(), "HTTP/1.1", nullptr,
                                         nullptr, request_flags, 0);
    if (HttpSendRequestA(request, header_lines, sizeof header_lines - 1, nullptr, 0)) {
        char piece[1024];
        DWORD got = 0;
        while (InternetReadFile(request, piece, sizeof piece, &got) && got > 0) {
        }
        char head[5000];
        DWORD length = sizeof head;
        HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, head, &length, nullptr);
    }
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(internet);
}

// Every symbol once a second and one more every third second, for ever.
[[noreturn]] void keep_asking(const std::vector<std::string>& symbols,
                              const std::function<void(const std::string&)>& exchange) {
    ULONGLONG next = GetTickCount64();
    for (unsigned long long second = 0;; ++second) {
        for (const std::string& symbol : symbols) {
            exchange(symbol);
        }
        if (second % 3 == 0) {
            exchange(symbols[(second / 3) % symbols.size()]);
        }
        next += 1000;
        const ULONGLONG now = GetTickCount64();
        if (next > now) {
            Sleep(static_cast<DWORD>(next - now));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    using namespace zorvane;
    const bool through_client = argc > 1 && std::string(argv[1]) == "--through-client";
    const int first = through_client ? 2 : 1;
    if (argc < first + 3) {
        return 2;
    }
    const std::string host = argv[first];
    const std::string port = argv[first + 1];
    const std::vector<std::string> symbols(argv + first + 2, argv + argc);
    if (!through_client) {
        const auto port_number = static_cast<INTERNET_PORT>(std::atoi(port.c_str()));
        keep_asking(symbols,
                    [&](const std::string& symbol) { bare_exchange(host, port_number, symbol); });
    }
    const std::unique_ptr<http::InternetClient> platform = http::make_platform_client();
    const core::SteadyClock clock;
    http::BackOffClient client(*platform, clock);
    const quotes::QuoteService quotes(client, host + ":" + port);
    keep_asking(symbols,
                [&](const std::string& symbol) { quotes.fetch_quote(quotes.quote_url(symbol)); });
}
