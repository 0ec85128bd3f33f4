// zorvane-quote-service: a stand-in for the public quote service on
// 127.0.0.1, for tests, benchmarks and an offline demo. It answers
// GET /list=s_<symbol>[,s_<symbol>...] in the public service's shape and
// encoding (GBK), one request per connection, and can be told to misbehave.
// Started by Zorvane's demo, it ends together with Zorvane.

#include "tools/quote_service/silence_switch.h"
#include "tools/sockets/sockets.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace sockets = zorvane::sockets;
using zorvane::tools::install_silence_switch;

constexpr const char* usage = R"(Usage: zorvane-quote-service [options]

Serves real-time quotes on 127.0.0.1 in the shape and GBK encoding of the
public quote service, for tests, benchmarks and offline demos:

  GET /list=s_sh600000   ->   var hq_str_s_sh600000="<name>,10.23,0.12,1.19,123456,7890";

Fields: name, price (an index's level), change, change in percent, volume
(lots), amount (10,000 yuan). Prices move a little on every request. A symbol
it does not list gets an empty value: var hq_str_s_sz123456="";
Several symbols may be asked at once: /list=s_sh600000,s_sz000001.
Each connection carries one request and is closed after the reply.

Listed: sh600000 sh600036 sh600519 sh601318 sh601398 sh601857 sh600276
        sz000001 sz000002 sz000858 sz300750 sz002594, and the indices
        sh000001 sz399001 sz399006.

Options:
  --port N           listen on port N (default 0: any free port); the port
                     in use is printed alone on the first line of stdout
  --seed N           seed of the price moves (default 1); equal seeds and
                     equal requests give equal replies
  --delay-ms N       wait N milliseconds before each reply
  --forbidden        refuse every request like the public service refuses
                     strangers: 403 with the body "Kinsoku jikou desu!"
  --require-referer  refuse only requests without a Referer on
                     finance.sina.com.cn, as the public service does
  --garbage          answer 200 with random bytes instead of quotes
  --cut              announce the whole body but close after half of it
  --huge             answer a body of 9 MiB, without a Content-Length
  --request-log FILE append the target of every request to FILE, one line
                     each (/list=s_sh600000), as soon as it has been read
  --watch-stdin      end as soon as standard input ends: a parent that keeps
                     the other end of a pipe takes the service along however
                     it ends, even when it is killed
  --clean-up DIR     with --watch-stdin: remove the folder DIR and all in it
                     before ending; only a folder named zorvane-demo-*
  --silent           accept connections and read the requests, but never
                     answer and never close them, like a service that hangs;
                     such requests are not logged
  SIGUSR1            switches silence on or off while it runs (not on Windows)
  --help             show this text

ZORVANE_QUOTE_REQUEST_LOG=FILE in the environment does what --request-log
does, also for a service that another program started.

Point Zorvane at it with ZORVANE_QUOTE_HOST=127.0.0.1:<port>; zorvane --demo
starts it that way by itself.
)";

struct Options {
    int port = 0;
    std::uint32_t seed = 1;
    int delay_ms = 0;
    bool forbidden = false;
    bool require_referer = false;
    bool garbage = false;
    bool cut = false;
    bool huge = false;
    std::string request_log;
    bool watch_stdin = false;
    std::string clean_up;
    bool silent = false;
};

using sockets::Socket;

// Switched by SIGUSR1.
volatile std::sig_atomic_t silence_switched = 0;

void switch_silence(int) {
    silence_switched = !silence_switched;
}

// Example: sh600000 holds 1011 at scale 100, which is 10.11; sh000001 holds 30946680 at scale
// 10000, which is 3094.6680.
struct Listing {
    const char* symbol;
    const char* name;            // GBK: narrow literals of this program are compiled to GBK
    std::int64_t previous_close; // in units of 1/scale
    std::int64_t scale;          // 100 for stocks, 10000 for index levels
    // Zero in the table; QuoteBook's constructor sets price to previous_close and gives volume a
    // random start.
    std::int64_t price = 0;
    std::int64_t volume = 0; // lots
};

// Builds a fresh table on each call, so every QuoteBook moves only its own copy of the prices.
std::vector<Listing> listings() {
    return {
        {"sh600000", "浦发银行", 1011, 100},       {"sh600036", "招商银行", 3512, 100},
        {"sh600519", "贵州茅台", 168800, 100},     {"sh601318", "中国平安", 4876, 100},
        {"sz000001", "平安银行", 1135, 100},       {"sz000002", "万科Ａ", 987, 100},
        {"sz000858", "五 粮 液", 14250, 100},      {"sz300750", "宁德时代", 19860, 100},
        {"sh601398", "工商银行", 512, 100},        {"sh601857", "中国石油", 785, 100},
        {"sh600276", "恒瑞医药", 4560, 100},       {"sz002594", "比亚迪", 26200, 100},
        {"sh000001", "上证指数", 30946680, 10000}, {"sz399001", "深证成指", 101052300, 10000},
        {"sz399006", "创业板指", 20124500, 10000},
    };
}

// long long: a long of Windows cannot hold every seed.
bool parse_count(const char* text, long long maximum, long long& value) {
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    // Rejects a range error (errno), an empty or non-numeric text, trailing characters such as
    // "80x", negatives and values above maximum; value is written only on success.
    if (errno != 0 || end == text || *end != '\0' || parsed < 0 || parsed > maximum) {
        return false;
    }
    value = parsed;
    return true;
}

// The folder --clean-up may remove: one that Zorvane's demo made for itself,
// so that a slip of the command line cannot take anything else.
bool demo_folder(const std::string& path) {
    const std::string name = std::filesystem::path(path).lexically_normal().filename().string();
    // The prefix is 13 characters, so the length test demands at least one more: "zorvane-demo-"
    // alone is refused and "zorvane-demo-1" accepted; the parent part of the path is not checked.
    return name.rfind("zorvane-demo-", 0) == 0 && name.size() > 13;
}

// Returns 0 to go on, otherwise the exit code.
int parse_options(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        long long value = 0;
        // Consumes the next argument even when it fails to parse, so "--port x" is reported as bad
        // argument 'x'; an option with nothing after it is reported under its own name.
        auto number = [&](long long maximum) {
            return i + 1 < argc && parse_count(argv[++i], maximum, value);
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            // Returns -1 so that main ends with status 0 without starting the service.
            return -1;
        } else if (arg == "--port" && number(65535)) {
            options.port = static_cast<int>(value);
        } else if (arg == "--seed" && number(0xFFFFFFFFLL)) {
            options.seed = static_cast<std::uint32_t>(value);
        } else if (arg == "--delay-ms" && number(600000)) {
            options.delay_ms = static_cast<int>(value);
        } else if (arg == "--forbidden") {
            options.forbidden = true;
        } else if (arg == "--require-referer") {
            options.require_referer = true;
        } else if (arg == "--garbage") {
            options.garbage = true;
        } else if (arg == "--cut") {
            options.cut = true;
        } else if (arg == "--huge") {
            options.huge = true;
        } else if (arg == "--request-log" && i + 1 < argc) {
            options.request_log = argv[++i];
        } else if (arg == "--watch-stdin") {
            options.watch_stdin = true;
        } else if (arg == "--clean-up" && i + 1 < argc) {
            options.clean_up = argv[++i];
        } else if (arg == "--silent") {
            options.silent = true;
        } else {
            std::fprintf(stderr, "zorvane-quote-service: bad argument '%s'\n\n%s", argv[i], usage);
            return 2;
        }
    }
    // Checked before the --watch-stdin requirement, so a badly named folder is reported first even
    // when --watch-stdin is also missing.
    if (!options.clean_up.empty() && !demo_folder(options.clean_up)) {
        std::fprintf(stderr,
                     "zorvane-quote-service: --clean-up removes only a folder named "
                     "zorvane-demo-*, not '%s'\n",
                     options.clean_up.c_str());
        return 2;
    }
    if (!options.clean_up.empty() && !options.watch_stdin) {
        std::fprintf(stderr, "zorvane-quote-service: --clean-up needs --watch-stdin\n");
        return 2;
    }
    return 0;
}

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

// The value of the first header line called `name` (given in lower case).
std::string header_value(std::string_view head, std::string_view name) {
    // Lowering keeps every offset, so a position found in lowered is valid in head and the value
    // keeps its original case.
    const std::string lowered = lower(head);
    // Matching after a CRLF finds only whole names at line starts, so "x-referer:" does not count
    // as "referer"; the request line never matches because nothing precedes it.
    const std::size_t at = lowered.find("\r\n" + std::string(name) + ":");
    if (at == std::string::npos) {
        return {};
    }
    // Skips the CRLF, the name and the colon: for "\r\nreferer: a" found at 10, start is 10 + 3 +
    // 7 = 20, the space before "a".
    const std::size_t start = at + 3 + name.size();
    // read_head keeps the CRLF after the last header, so the value normally ends at one; if none
    // is found, substr takes the rest.
    const std::size_t end = head.find("\r\n", start);
    std::string value(head.substr(start, end - start));
    // Only leading spaces go; an all-space value becomes empty because erase receives npos.
    value.erase(0, value.find_first_not_of(' '));
    return value;
}

std::string fixed(std::int64_t value, std::int64_t scale) {
    // Any scale other than 100 is printed with four places, matching the 10000 of the indices.
    const int places = scale == 100 ? 2 : 4;
    // Splits the magnitude so the sign is printed once: fixed(-12, 100) gives whole 0 and part 12,
    // printed "-0.12"; fixed(5, 100) pads the part to "0.05".
    const std::int64_t whole = (value < 0 ? -value : value) / scale;
    const std::int64_t part = (value < 0 ? -value : value) % scale;
    char text[64];
    std::snprintf(text, sizeof text, "%s%lld.%0*lld", value < 0 ? "-" : "",
                  static_cast<long long>(whole), places, static_cast<long long>(part));
    return text;
}

class QuoteBook {
public:
    explicit QuoteBook(std::uint32_t seed)
        : listings_(listings())
        , random_(seed) {
        // One random draw per listing in table order, so the seed alone fixes the starting volumes
        // of 100000 to 999999 lots.
        for (Listing& listing : listings_) {
            listing.price = listing.previous_close;
            listing.volume = 100000 + static_cast<std::int64_t>(random_() % 900000);
        }
    }

    // One line of the reply for the item "s_<symbol>"; the price moves first.
    std::string line(std::string_view item) {
        const std::string variable = "var hq_str_" + std::string(item) + "=\"";
        // Symbols match exactly and with case, so "s_SH600000", an item without "s_" or an unknown
        // symbol gets the empty value.
        Listing* listing = item.substr(0, 2) == "s_" ? find(item.substr(2)) : nullptr;
        if (listing == nullptr) {
            return variable + "\";\n";
        }
        // Every quoted item advances its listing and the shared random sequence, even a symbol
        // repeated within one list, so each reply depends on all earlier requests in order.
        move(*listing);
        const std::int64_t change = listing->price - listing->previous_close;
        // Change in percent, rounded half away from zero to two places.
        const std::int64_t basis_points_x2 = change * 20000 / listing->previous_close;
        const std::int64_t hundredths = (basis_points_x2 + (basis_points_x2 < 0 ? -1 : 1)) / 2;
        // Lots of 100 shares and an amount in 10,000 yuan give volume * price / scale / 100:
        // 123456 lots at 1023 give 126295488 / 100 / 100 = 12629.
        const std::int64_t amount = listing->volume * listing->price / listing->scale / 100;
        return variable + listing->name + "," + fixed(listing->price, listing->scale) + "," +
               fixed(change, listing->scale) + "," + fixed(hundredths, 100) + "," +
               std::to_string(listing->volume) + "," + std::to_string(amount) + "\";\n";
    }

    std::string garbage() {
        // Between 64 and 511 bytes from the same generator as the prices, so with a fixed seed the
        // garbage repeats too.
        std::string bytes(64 + random_() % 448, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(random_() & 0xFF);
        }
        return bytes;
    }

private:
    Listing* find(std::string_view symbol) {
        for (Listing& listing : listings_) {
            if (symbol == listing.symbol) {
                return &listing;
            }
        }
        return nullptr;
    }

    // A step of up to five ticks either way, kept within 10 % of the
    // previous close like the exchanges' daily limit.
    void move(Listing& listing) {
        // Prices are in 1/scale units, so 1 is a cent for stocks and 5000 half a point for
        // indices.
        const std::int64_t tick = listing.scale == 100 ? 1 : 5000; // a cent, half a point
        const std::int64_t step = (static_cast<std::int64_t>(random_() % 11) - 5) * tick;
        // Truncated toward zero: for sh600000, previous close 1011 gives limit 101, so the price
        // stays within 910 to 1112.
        const std::int64_t limit = listing.previous_close / 10;
        const std::int64_t next = listing.price + step;
        // A step that would leave the band is dropped rather than clamped, so the price stands
        // still for that request.
        if (next >= listing.previous_close - limit && next <= listing.previous_close + limit) {
            listing.price = next;
        }
        // Volume rises by 1 to 5000 lots on every quote, whether or not the price moved.
        listing.volume += 1 + static_cast<std::int64_t>(random_() % 5000);
    }

    std::vector<Listing> listings_;
    std::mt19937 random_; // the same sequence on every platform
};

std::string head(std::string_view status, std::string_view content_type,
                 const std::string* length) {
    std::string text = "HTTP/1.1 " + std::string(status) + "\r\n";
    text += "Content-Type: " + std::string(content_type) + "\r\n";
    // A null length omits Content-Length; with Connection: close the client can find the body's
    // end only when the connection ends, which the --huge reply relies on.
    if (length != nullptr) {
        text += "Content-Length: " + *length + "\r\n";
    }
    text += "Connection: close\r\n\r\n";
    return text;
}

std::string whole_reply(std::string_view status, std::string_view content_type,
                        const std::string& body) {
    const std::string length = std::to_string(body.size());
    return head(status, content_type, &length) + body;
}

constexpr std::string_view quote_type = "application/javascript; charset=GB18030";
constexpr std::string_view refusal = "Kinsoku jikou desu!";

using sockets::send_all;

// Reads a request head; empty when the client sends none within 5 s or
// sends more than 64 KiB without ending its head.
std::string read_head(Socket connection) {
    std::string request;
    char buffer[4096];
    // Stops once the blank line has arrived or 64 KiB are buffered; the last read may carry it a
    // little past that size.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        // Any nonzero result from the 5-second wait gives an empty head, as does a closed
        // connection or receive error (got <= 0).
        if (sockets::wait_readable({connection}, 5000) != 0) {
            return {};
        }
        const long got = sockets::receive(connection, buffer, sizeof buffer);
        if (got <= 0) {
            return {};
        }
        request.append(buffer, static_cast<std::size_t>(got));
    }
    const std::size_t end = request.find("\r\n\r\n");
    // Keeps the CRLF ending the last header line, which header_value relies on, and drops the
    // blank line and anything after it; a head that never ends gives an empty string.
    return end == std::string::npos ? std::string() : request.substr(0, end + 2);
}

// Appends the request line's target to the log, flushed at once, so that a
// reader sees every request that has been answered or is being answered.
void log_request(std::FILE* log, std::string_view request) {
    if (log == nullptr) {
        return;
    }
    // "GET <target> HTTP/1.1"
    std::string_view target = request.substr(0, request.find("\r\n"));
    // With no space in the line, find gives npos and npos + 1 wraps to 0, so nothing is removed
    // and the whole line is logged.
    target.remove_prefix(std::min(target.find(' ') + 1, target.size()));
    // "GET /list=s_sh600000 HTTP/1.1" leaves "/list=s_sh600000".
    target = target.substr(0, target.find(' '));
    std::fprintf(log, "%.*s\n", static_cast<int>(target.size()), target.data());
    std::fflush(log);
}

void answer(Socket connection, const Options& options, QuoteBook& book, std::FILE* log) {
    const std::string request = read_head(connection);
    if (request.empty()) {
        return;
    }
    // Logged before the delay and any refusal, so a slow or refused request is in the log while
    // its reply is pending.
    log_request(log, request);
    if (options.delay_ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(options.delay_ms));
    }
    const std::string referer = header_value(request, "referer");
    const bool known_referer = lower(referer).find("finance.sina.com.cn") != std::string::npos;
    // Refusal comes before the path check, so under --forbidden even a malformed target gets 403.
    if (options.forbidden || (options.require_referer && !known_referer)) {
        send_all(connection, whole_reply("403 Forbidden", "text/html", std::string(refusal)));
        return;
    }
    const std::size_t line_end = request.find("\r\n");
    const std::string_view line = std::string_view(request).substr(0, line_end);
    constexpr std::string_view prefix = "GET /list=";
    const std::size_t target_end = line.find(' ', prefix.size());
    // Anything but a target starting with the case-sensitive "GET /list=" and followed by a space
    // gets an empty 404.
    if (line.substr(0, prefix.size()) != prefix || target_end == std::string_view::npos) {
        send_all(connection, whole_reply("404 Not Found", "text/html", ""));
        return;
    }
    // Checked after the path but before any quote line is built, so garbage replies move no
    // prices.
    if (options.garbage) {
        send_all(connection, whole_reply("200 OK", quote_type, book.garbage()));
        return;
    }
    std::string body;
    const std::string_view items = line.substr(prefix.size(), target_end - prefix.size());
    std::size_t at = 0;
    // Walks the comma-separated items, including the last: for "s_a,,s_b" the stops are 3, 4 and 8
    // (the end), and the empty item at 4 is skipped by the next test; an empty list still gets 200
    // with an empty body.
    while (at <= items.size()) {
        const std::size_t comma = std::min(items.find(',', at), items.size());
        if (comma > at) {
            body += book.line(items.substr(at, comma - at));
        }
        at = comma + 1;
    }
    if (options.huge) {
        // An empty body would never grow the block, so a placeholder line keeps the filling loop
        // finite.
        const std::string one = body.empty() ? std::string("var hq_str_=\"\";\n") : body;
        std::string block;
        while (block.size() < 64 * 1024) {
            block += one;
        }
        std::size_t sent = 0;
        if (!send_all(connection, head("200 OK", quote_type, nullptr))) {
            return;
        }
        // Whole blocks go out until at least 9 MiB are sent, so the total is the first multiple of
        // the block size at or above 9 MiB; a failed send ends the reply early.
        while (sent < 9 * 1024 * 1024 && send_all(connection, block)) {
            sent += block.size();
        }
        return;
    }
    if (options.cut) {
        const std::string length = std::to_string(body.size());
        // Content-Length announces the whole body but only its first half, rounded down, is sent
        // before the caller closes; a one-byte body sends nothing after the head.
        send_all(connection, head("200 OK", quote_type, &length) + body.substr(0, body.size() / 2));
        return;
    }
    send_all(connection, whole_reply("200 OK", quote_type, body));
}

// Reads standard input to its end on a thread of its own, then removes the
// clean-up folder and ends the process, whatever the main loop is doing. A
// parent that holds the pipe's writing end closes it by ending in any way.
void watch_stdin(std::string clean_up) {
    // The folder path is moved into the lambda, so the detached thread owns its own copy.
    std::thread([clean_up = std::move(clean_up)] {
        char buffer[256];
        // fread gives 0 at end of input and also on a read error, so either ends the watch.
        while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
        }
        if (!clean_up.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(clean_up, ignored);
        }
        // _Exit skips destructors, atexit handlers and stdio flushing; log lines and the port line
        // were already flushed when written.
        std::_Exit(0);
    }).detach();
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int stop = parse_options(argc, argv, options); stop != 0) {
        // parse_options gives -1 after --help, mapped to status 0; 2 marks a bad command line.
        return stop < 0 ? 0 : stop;
    }
    sockets::start();
    // The command-line option wins; an empty environment value counts as unset.
    if (options.request_log.empty()) {
        if (const char* path = std::getenv("ZORVANE_QUOTE_REQUEST_LOG"); path && *path) {
            options.request_log = path;
        }
    }
    std::FILE* log = nullptr;
    // Appends, so runs sharing a file add to it; failing to open ends the program before any port
    // is printed.
    if (!options.request_log.empty() &&
        (log = std::fopen(options.request_log.c_str(), "a")) == nullptr) {
        std::fprintf(stderr, "zorvane-quote-service: cannot write %s: %s\n",
                     options.request_log.c_str(), std::strerror(errno));
        return 1;
    }
    if (options.watch_stdin) {
        watch_stdin(options.clean_up);
    }
    install_silence_switch(switch_silence);

    int port = options.port;
    const Socket listener = sockets::bind_loopback(port, 128);
    if (listener == sockets::no_socket) {
        std::fprintf(stderr, "zorvane-quote-service: cannot listen on 127.0.0.1:%d: %s\n",
                     options.port, sockets::last_error_text().c_str());
        return 1;
    }
    // The port alone on the first line, flushed at once, lets a parent reading the pipe connect as
    // soon as the line arrives.
    std::printf("%d\n", port);
    std::fflush(stdout);

    QuoteBook book(options.seed);
    // Never emptied or closed, so every connection taken in silence stays open for the life of the
    // process.
    std::vector<Socket> hung; // connections a silent service keeps open
    for (;;) {
        const Socket connection = sockets::accept_connection(listener);
        if (connection == sockets::no_socket) {
            continue;
        }
        // The inequality acts as exclusive or: silence holds when exactly one of --silent and the
        // SIGUSR1 flag is set, so a signal inverts the mode chosen on the command line, from the
        // next connection on.
        if (options.silent != (silence_switched != 0)) {
            // The request is read but neither logged nor answered.
            read_head(connection);
            hung.push_back(connection);
            continue;
        }
        // One connection at a time on this thread, so the book needs no locking, and a --delay-ms
        // holds up every client waiting behind it.
        answer(connection, options, book, log);
        // Reached after every answer, including a refusal or an empty head.
        sockets::close_in_order(connection);
    }
}
