// A quote GET through http_request and the libcurl client, against our local
// quote service, alternating with a minimal raw-socket GET of the same URL in
// the same run. Both pay for a new connection every time; the counters give
// the median time of each and their ratio (goal: within 1.3). Two more GETs
// by libcurl alone, on one handle each, show how much of that ratio is
// libcurl's own: with its default settings (curl_floor_ratio), and sending
// what our client sends, with its cookie engine on (curl_same_request_ratio).
//
// A reply just under the client's 8 MiB bound through http_request, which
// reads it in pieces of 1024 bytes, alternating with a plain libcurl read of
// the same reply from the same server (goal: within 1.5).

#include "http/curl/curl_internet_client.h"
#include "http/http_request.h"
#include "support/loopback_server.h"
#include "tools/quote_service/quote_service_process.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The whole reply to a GET of `path`, read until the server closes.
std::string raw_get(int port, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + path +
                                    " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                    "\r\nConnection: close\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            ssize_t got = 0;
            while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
                reply.append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    ::close(fd);
    return reply;
}

double median_us(std::vector<double>& samples) {
    if (samples.empty()) {
        return 0;
    }
    std::nth_element(samples.begin(), samples.begin() + std::ptrdiff_t(samples.size() / 2),
                     samples.end());
    return samples[samples.size() / 2];
}

double micros(Clock::duration elapsed) {
    return std::chrono::duration<double, std::micro>(elapsed).count();
}

// A floor: a counter name and what it times.
struct Floor {
    const char* ratio_name;
    std::function<bool()> run;
};

// Runs the routine and its baseline in turns, timing the routine for the
// benchmark; the counters give the median of each and their ratio. Floors,
// when given, run in the same turns and get their own ratios to the baseline.
template <typename Routine, typename Baseline>
void compare_in_turns(benchmark::State& state, Routine routine, Baseline baseline,
                      const char* baseline_name, const std::vector<Floor>& floors = {}) {
    std::vector<double> routine_times;
    std::vector<double> baseline_times;
    std::vector<std::vector<double>> floor_times(floors.size());
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(routine());
        const Clock::time_point middle = Clock::now();
        benchmark::DoNotOptimize(baseline());
        const Clock::time_point end = Clock::now();
        routine_times.push_back(micros(middle - start));
        baseline_times.push_back(micros(end - middle));
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
        for (std::size_t k = 0; k < floors.size(); ++k) {
            const Clock::time_point floor_start = Clock::now();
            benchmark::DoNotOptimize(floors[k].run());
            floor_times[k].push_back(micros(Clock::now() - floor_start));
        }
    }
    const double routine_us = median_us(routine_times);
    const double baseline_us = median_us(baseline_times);
    state.counters["http_request_us"] = routine_us;
    state.counters[baseline_name] = baseline_us;
    state.counters["ratio"] = baseline_us > 0 ? routine_us / baseline_us : 0;
    for (std::size_t k = 0; k < floors.size(); ++k) {
        state.counters[floors[k].ratio_name] =
            baseline_us > 0 ? median_us(floor_times[k]) / baseline_us : 0;
    }
}

// The same GET by libcurl alone, on a handle kept from call to call.
bool bare_curl_get(CURL* easy, const std::string& url) {
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION,
        +[](char*, std::size_t size, std::size_t count, void*) { return size * count; });
    return curl_easy_perform(easy) == CURLE_OK;
}

// The same GET by libcurl alone as our client puts it on the wire: its agent
// and header lines, a fresh connection, the cookie engine on for the request.
bool same_request_curl_get(CURL* easy, const std::string& url, curl_slist* lines) {
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, lines);
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION,
        +[](char*, std::size_t size, std::size_t count, void*) { return size * count; });
    const bool done = curl_easy_perform(easy) == CURLE_OK;
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, nullptr);
    return done;
}

void BM_QuoteGetAgainstRawSocket(benchmark::State& state) {
    const zorvane::tools::QuoteServiceProcess service;
    zorvane::http::CurlInternetClient client;
    const std::string path = "/list=s_sh600000";
    const std::string url = "http://" + service.host() + path;
    if (zorvane::http::http_request(client, url).empty() || raw_get(service.port(), path).empty()) {
        state.SkipWithError("the local quote service does not answer");
        return;
    }
    const std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
    const std::unique_ptr<CURL, void (*)(CURL*)> same(curl_easy_init(), curl_easy_cleanup);
    curl_slist* raw_lines = nullptr;
    for (const std::string& line :
         {std::string("Accept: */*"), "Referer: " + url, std::string("Accept-Language: zh-cn"),
          std::string("Expect:"), std::string("Content-Type:"), std::string("Proxy-Connection:")}) {
        raw_lines = curl_slist_append(raw_lines, line.c_str());
    }
    const std::unique_ptr<curl_slist, void (*)(curl_slist*)> lines(raw_lines, curl_slist_free_all);
    compare_in_turns(
        state, [&] { return zorvane::http::http_request(client, url); },
        [&] { return raw_get(service.port(), path); }, "raw_socket_us",
        {{"curl_floor_ratio", [&] { return bare_curl_get(easy.get(), url); }},
         {"curl_same_request_ratio",
          [&] { return same_request_curl_get(same.get(), url, lines.get()); }}});
}
BENCHMARK(BM_QuoteGetAgainstRawSocket)
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMicrosecond);

// The body of `url` read by libcurl alone, into one growing string.
std::string plain_curl_get(const std::string& url) {
    std::string body;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION,
        +[](char* data, std::size_t size, std::size_t count, void* to) {
            static_cast<std::string*>(to)->append(data, size * count);
            return size * count;
        });
    if (curl_easy_perform(easy) != CURLE_OK) {
        body.clear();
    }
    curl_easy_cleanup(easy);
    return body;
}

void BM_NearCapReplyAgainstPlainCurl(benchmark::State& state) {
    const std::size_t size = 8 * 1024 * 1024 - 1024;
    const zorvane::test::LoopbackServer server(
        zorvane::test::http_reply("200 OK", std::string(size, 'q')));
    const std::string url = server.url("/large");
    zorvane::http::CurlInternetClient client;
    if (zorvane::http::http_request(client, url).size() != size ||
        plain_curl_get(url).size() != size) {
        state.SkipWithError("the near-cap reply does not arrive whole");
        return;
    }
    compare_in_turns(
        state, [&] { return zorvane::http::http_request(client, url); },
        [&] { return plain_curl_get(url); }, "plain_curl_us");
}
BENCHMARK(BM_NearCapReplyAgainstPlainCurl)
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
