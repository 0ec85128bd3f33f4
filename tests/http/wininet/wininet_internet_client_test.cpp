// The WinInet client: the client contract (client_contract.cpp), with what
// the system's WinInet does its own way.

#include "http/client_contract.h"
#include "http/wininet/wininet_internet_client.h"

namespace zorvane::http {

namespace {

constexpr std::uint32_t error_connection_aborted = 12030; // ERROR_INTERNET_CONNECTION_ABORTED
constexpr std::uint32_t error_connection_reset = 12031;   // ERROR_INTERNET_CONNECTION_RESET

const std::string lenient_chunks =
    "WinInet decodes chunked bodies leniently and offers no way to check them; what it makes of "
    "a broken chunk is the body";

} // namespace

// WinInet writes Host and, for a request that is not a GET, the length of the
// body; then the agent, and for such a request "Cache-Control: no-cache" for
// INTERNET_FLAG_RELOAD; then the caller's lines.
std::vector<ClientUnderTest> clients_under_test() {
    return {{
        .name = "WinInet",
        .make =
            [](const ClientLimits& limits) {
                return std::make_unique<WinInetInternetClient>(limits);
            },
        .head_on_the_wire =
            [](const WireRequest& request) {
                const bool get = request.verb == "GET";
                std::string head = request.verb + " " + request.path +
                                   " HTTP/1.1\r\nHost: " + request.host + "\r\n";
                if (!get) {
                    head += "Content-Length: " + std::to_string(request.body_size) + "\r\n";
                }
                head += "User-Agent: " + request.agent + "\r\n";
                if (!get) {
                    head += "Cache-Control: no-cache\r\n";
                }
                return head + request.lines + "\r\n";
            },
        .own_reasons =
            {
                {"reset in the middle of the body",
                 {{error_connection_reset, error_connection_aborted},
                  "WinInet now and then takes a reset for the end of the stream, which leaves "
                  "the body cut short"}},
                {"chunk size that is not hexadecimal", {{}, lenient_chunks}},
                {"chunk size beyond any integer", {{}, lenient_chunks}},
                {"negative chunk size", {{}, lenient_chunks}},
                {"chunk longer than its size says", {{}, lenient_chunks}},
                {"redirect loop",
                 {{error_timeout},
                  "WinInet follows a loop without a limit of its own, until the "
                  "whole-exchange bound ends it"}},
                {"300 KB header line",
                 {{},
                  "WinInet cuts an over-long header line and goes on; the client withholds "
                  "that head, but the body arrives"}},
            },
    }};
}

} // namespace zorvane::http
