#include "http/curl/curl_internet_client.h"

#include "http/request_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>
#include <dlfcn.h>

namespace zorvane::http {

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// The proxy for `scheme` out of a list such as "host:port" or
// "http=host:port https=other:port"; empty for a direct connection.
std::string pick_proxy(std::string_view list, std::string_view scheme) {
    std::string for_every_scheme;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = std::min(list.find_first_of(" \t;", at), list.size());
        const std::string_view entry = list.substr(at, end - at);
        at = end + 1;
        if (entry.empty()) {
            continue;
        }
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) {
            if (for_every_scheme.empty()) {
                for_every_scheme = entry;
            }
        } else if (equal_ignoring_case(entry.substr(0, equals), scheme)) {
            return std::string(entry.substr(equals + 1));
        }
    }
    return for_every_scheme;
}

// Calls visit(line) for each non-empty line of a header block, without its
// line break.
template <typename Visit>
void for_each_header_line(std::string_view block, Visit visit) {
    std::size_t at = 0;
    while (at <= block.size()) {
        const std::size_t end = std::min(block.find('\n', at), block.size());
        std::string_view line = block.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            visit(line);
        }
        at = end + 1;
    }
}

bool names_header(std::string_view line, std::string_view name) {
    const std::size_t colon = line.find(':');
    return colon != std::string_view::npos && equal_ignoring_case(line.substr(0, colon), name);
}

// WinInet's numbers for the failures below, beside those of every client.
constexpr std::uint32_t error_internal = 12004;                // ERROR_INTERNET_INTERNAL_ERROR
constexpr std::uint32_t error_name_not_resolved = 12007;       // ERROR_INTERNET_NAME_NOT_RESOLVED
constexpr std::uint32_t error_connection_aborted = 12030;      // ERROR_INTERNET_CONNECTION_ABORTED
constexpr std::uint32_t error_connection_reset = 12031;        // ERROR_INTERNET_CONNECTION_RESET
constexpr std::uint32_t error_invalid_ca = 12045;              // ERROR_INTERNET_INVALID_CA
constexpr std::uint32_t error_invalid_server_response = 12152; // ERROR_HTTP_INVALID_SERVER_RESPONSE
constexpr std::uint32_t error_redirect_failed = 12156;         // ERROR_HTTP_REDIRECT_FAILED
constexpr std::uint32_t error_security_channel = 12157; // ERROR_INTERNET_SECURITY_CHANNEL_ERROR

// The WinInet number for a failed transfer.
std::uint32_t error_number(CURLcode result) {
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
        return error_timeout;
    case CURLE_COULDNT_CONNECT:
        return error_cannot_connect;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return error_name_not_resolved;
    case CURLE_RECV_ERROR:
        return error_connection_reset;
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        return error_connection_aborted;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL: // no HTTP head at all
    case CURLE_OUT_OF_MEMORY:        // also a head line over curl's 100 KB bound
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WRITE_ERROR: // the body ran over the bound
    case CURLE_FILESIZE_EXCEEDED:
        return error_invalid_server_response;
    case CURLE_TOO_MANY_REDIRECTS:
        return error_redirect_failed;
    case CURLE_PEER_FAILED_VERIFICATION:
        return error_invalid_ca;
    case CURLE_SSL_CONNECT_ERROR:
        return error_security_channel;
    default:
        return error_internal;
    }
}

void initialise_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Debian's libcurl brings the SSH library along for scp and sftp,
        // which this client never allows. Started by curl, it would set up
        // its crypto library too: some 1.5 MB of resident memory for nothing.
        // Started first without its crypto, it stays so when curl starts it.
        using SshStart = int (*)(int);
        constexpr int ssh_without_crypto = 0x0001; // LIBSSH2_INIT_NO_CRYPTO
        if (const auto start_ssh =
                reinterpret_cast<SshStart>(::dlsym(RTLD_DEFAULT, "libssh2_init"))) {
            start_ssh(ssh_without_crypto);
        }
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

struct Session final : BufferedClient::Object {
    std::string agent;
    AccessType access = AccessType::direct;
    std::string proxy;
};

struct Connection final : BufferedClient::Object {
    std::shared_ptr<const Session> session;
    std::string host;
    int port = 0; // 0: the scheme's default
};

struct Request final : BufferedClient::RequestObject {
    std::shared_ptr<const Connection> connection;
    std::string verb;
    std::string path;
    bool http_1_0 = false;
    std::uint32_t flags = 0;

    bool secure() const { return (flags & flag_secure) != 0; }
    std::string_view scheme() const { return secure() ? "https" : "http"; }
};

} // namespace

// One easy handle serves every request of the client in turn, reset before
// each: setting up a new one for every call costs more than the exchange with
// a nearby server. Resolved host names are kept in a cache that the requests
// share, for as long as CurlLimits allow. Nothing else passes from one
// request to the next: each opens its own connection and closes it, and the
// cookies a reply set are dropped once its request is over.
struct CurlInternetClient::Curl {
    CURLSH* share = nullptr;
    CURL* easy = nullptr;
    // The request's URL and header lines, kept between requests so that
    // their room is not asked for anew each time.
    std::string url;
    std::string header_text;             // the lines, each ended by a NUL byte
    std::vector<curl_slist> header_list; // curl's list, over header_text

    // The transfer under way: the last response's head, whether it has
    // ended, and the body, which may not grow beyond its bound.
    std::string reply_head;
    bool head_complete = false;
    std::string reply_body;
    std::size_t max_body_bytes = 0;

    Curl() {
        share = curl_share_init();
        if (share != nullptr) {
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        }
        easy = curl_easy_init();
    }
    ~Curl() {
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
        if (share != nullptr) {
            curl_share_cleanup(share);
        }
    }
    Curl(const Curl&) = delete;
    Curl& operator=(const Curl&) = delete;

    // The stages of an exchange, in their order.
    void aim(const Request& request);
    void bound(const CurlLimits& limits);
    void route(const Request& request);
    void set_header_lines(std::string_view headers);
    void set_method(const std::string& verb, const unsigned char* body, std::size_t body_length);
    CURLcode perform();
};

namespace {

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<CurlInternetClient::Curl*>(user);
    const std::size_t bytes = size * count;
    if (transfer.reply_body.size() + bytes > transfer.max_body_bytes) {
        return 0; // ends the transfer with a write error: a failed request
    }
    transfer.reply_body.append(data, bytes);
    return bytes;
}

// Called once per head line of every response, redirects and interim ones
// included; each status line starts a new head, so the final one remains.
std::size_t take_head_line(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<CurlInternetClient::Curl*>(user);
    const std::size_t bytes = size * count;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    if (line.substr(0, 5) == "HTTP/") {
        transfer.reply_head.clear();
        transfer.head_complete = false;
    }
    transfer.reply_head.append(line);
    transfer.reply_head.append("\r\n");
    if (line.empty()) {
        transfer.head_complete = true;
    }
    // A body of announced length gets its room at once, up to the bound,
    // rather than growing and being copied again and again as it arrives.
    constexpr std::string_view length_name = "content-length:";
    if (line.size() > length_name.size() &&
        equal_ignoring_case(line.substr(0, length_name.size()), length_name)) {
        const std::string value(line.substr(length_name.size()));
        const unsigned long long announced = std::strtoull(value.c_str(), nullptr, 10);
        transfer.reply_body.reserve(static_cast<std::size_t>(
            std::min<unsigned long long>(announced, transfer.max_body_bytes)));
    }
    return bytes;
}

} // namespace

// Starts afresh (nothing of the last request's settings stays) and aims at
// the request's URL, over HTTP or HTTPS alone, with the certificate and host
// name checked.
void CurlInternetClient::Curl::aim(const Request& request) {
    reply_head.clear();
    head_complete = false;
    reply_body.clear();
    curl_easy_reset(easy);
    const Connection& connection = *request.connection;
    const int port = connection.port != 0 ? connection.port : request.secure() ? 443 : 80;
    const bool bracket =
        connection.host.find(':') != std::string::npos && connection.host.front() != '[';
    url.assign(request.scheme());
    url += "://";
    if (bracket) {
        url += '[';
    }
    url += connection.host;
    if (bracket) {
        url += ']';
    }
    url += ':';
    char digits[8];
    url.append(digits, std::to_chars(digits, digits + sizeof digits, port).ptr);
    url += request.path;

    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                     request.http_1_0 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
}

// A connection of its own for every request, closed once it is over; only
// the names resolved stay, for the time the limits allow. Every request
// blocks the window that made it: the connection must stand within the
// connect time-out (2 s by default) and the whole exchange end within the
// total time-out (5 s), or the request fails. A body over the bound (8 MiB)
// fails it too, with an empty body, rather than letting a broken server
// exhaust memory. See CurlLimits.
void CurlInternetClient::Curl::bound(const CurlLimits& limits) {
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    if (share != nullptr) {
        curl_easy_setopt(easy, CURLOPT_SHARE, share);
    }
    curl_easy_setopt(easy, CURLOPT_DNS_CACHE_TIMEOUT, limits.name_cache_seconds);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_timeout_ms);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.total_timeout_ms);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(limits.max_body_bytes));
    max_body_bytes = limits.max_body_bytes;
}

// The proxy, the redirects and cookies the flags allow, and the agent.
void CurlInternetClient::Curl::route(const Request& request) {
    const Session& session = *request.connection->session;
    // Only the proxy text counts; an empty proxy also keeps curl from reading
    // one from the environment.
    const std::string proxy = session.access == AccessType::proxy
                                  ? pick_proxy(session.proxy, request.scheme())
                                  : std::string();
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    if ((request.flags & flag_no_auto_redirect) == 0) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        const char* allowed = request.secure()                                  ? "https"
                              : (request.flags & flag_ignore_redirect_to_https) ? "http,https"
                                                                                : "http";
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, allowed);
    }
    if ((request.flags & flag_no_cookies) == 0) {
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""); // in memory, for this request only
    }
    if (!session.agent.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERAGENT, session.agent.c_str());
    }
}

// The caller's lines in their order; a name given without a value keeps curl
// from adding that header itself. curl only reads the list, so it is built
// over text of our own rather than over a copy of each line.
void CurlInternetClient::Curl::set_header_lines(std::string_view headers) {
    constexpr std::array<std::string_view, 4> own_names = {"Accept", "Expect", "Content-Type",
                                                           "Proxy-Connection"};
    std::array<bool, own_names.size()> given{};
    header_text.clear();
    header_list.clear();
    // Each line gives its line break for the NUL that ends it (the last line
    // may have none), and each name of our own takes its colon and NUL: with
    // this room the text never moves while the list is pointed into it.
    std::size_t room = headers.size() + 1;
    for (const std::string_view name : own_names) {
        room += name.size() + 2;
    }
    header_text.reserve(room);
    const auto add_line = [&](std::string_view line, std::string_view ending) {
        header_list.push_back(curl_slist{header_text.data() + header_text.size(), nullptr});
        header_text.append(line);
        header_text.append(ending);
        header_text += '\0';
    };
    for_each_header_line(headers, [&](std::string_view line) {
        add_line(line, {});
        for (std::size_t k = 0; k < own_names.size(); ++k) {
            given[k] = given[k] || names_header(line, own_names[k]);
        }
    });
    for (std::size_t k = 0; k < own_names.size(); ++k) {
        if (!given[k]) {
            add_line(own_names[k], ":");
        }
    }
    for (std::size_t k = 1; k < header_list.size(); ++k) {
        header_list[k - 1].next = &header_list[k];
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list.empty() ? nullptr : header_list.data());
}

void CurlInternetClient::Curl::set_method(const std::string& verb, const unsigned char* body,
                                          std::size_t body_length) {
    static const unsigned char no_body = 0;
    if (verb == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (body_length > 0 || verb == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body != nullptr ? body : &no_body);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(body != nullptr ? body_length : 0));
        if (verb != "POST") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.c_str());
        }
    } else if (verb == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.c_str());
    }
}

// Performs the exchange, gathering the head and the body.
CURLcode CurlInternetClient::Curl::perform() {
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, take_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, take_head_line);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    const CURLcode result = curl_easy_perform(easy);
    // The reset before the next request keeps the handle's cookie store,
    // which would go on gathering and sending cookies even for a request that
    // wants none. The store belonged to this request alone: throw it away.
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, nullptr);
    return result;
}

CurlInternetClient::CurlInternetClient(CurlLimits limits)
    : limits_(limits) {
    initialise_curl_once();
    curl_ = std::make_unique<Curl>();
}

CurlInternetClient::~CurlInternetClient() = default;

InternetHandle CurlInternetClient::open(std::string_view agent, AccessType access,
                                        std::string_view proxy) {
    auto session = std::make_shared<Session>();
    session->agent = agent;
    session->access = access;
    session->proxy = proxy;
    return keep(next_handle_++, std::move(session));
}

InternetHandle CurlInternetClient::connect(InternetHandle internet, std::string_view host,
                                           int port) {
    std::shared_ptr<const Session> session = find<const Session>(internet);
    if (session == nullptr) {
        return null_handle;
    }
    if (!acceptable_host(host) || port < 0 || port > 65535) {
        last_error_ = error_invalid_parameter;
        return null_handle;
    }
    auto connection = std::make_shared<Connection>();
    connection->session = std::move(session);
    connection->host = host;
    connection->port = port;
    return keep(next_handle_++, std::move(connection));
}

InternetHandle CurlInternetClient::open_request(InternetHandle connection, std::string_view verb,
                                                std::string_view object_path,
                                                std::string_view version, std::uint32_t flags) {
    std::shared_ptr<const Connection> parent = find<const Connection>(connection);
    if (parent == nullptr) {
        return null_handle;
    }
    if (!acceptable_verb(verb)) {
        last_error_ = error_invalid_parameter;
        return null_handle;
    }
    auto request = std::make_shared<Request>();
    request->connection = std::move(parent);
    request->verb = verb;
    request->path = percent_encode_path(object_path);
    request->http_1_0 = version == "HTTP/1.0";
    request->flags = flags;
    return keep(next_handle_++, std::move(request));
}

bool CurlInternetClient::send_request(InternetHandle handle, std::string_view headers,
                                      const unsigned char* body, std::size_t body_length) {
    const std::shared_ptr<Request> request = find<Request>(handle);
    if (request == nullptr) {
        return false;
    }
    if (curl_->easy == nullptr) {
        return fail(*request, error_internal);
    }
    Curl& curl = *curl_;
    curl.aim(*request);
    curl.bound(limits_);
    curl.route(*request);
    curl.set_header_lines(headers);
    curl.set_method(request->verb, body, body_length);
    const CURLcode result = curl.perform();
    if (result != CURLE_OK) {
        return fail(*request, error_number(result));
    }
    if (!curl.head_complete) {
        return fail(*request, error_invalid_server_response);
    }
    return succeed(*request, std::move(curl.reply_head), std::move(curl.reply_body));
}

} // namespace zorvane::http
