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

// WinInet's numbers for the failures below, beside error_timeout and
// error_cannot_connect.
constexpr std::uint32_t error_invalid_handle = 6;        // ERROR_INVALID_HANDLE
constexpr std::uint32_t error_invalid_parameter = 87;    // ERROR_INVALID_PARAMETER
constexpr std::uint32_t error_insufficient_buffer = 122; // ERROR_INSUFFICIENT_BUFFER
constexpr std::uint32_t error_internal = 12004;          // ERROR_INTERNET_INTERNAL_ERROR
constexpr std::uint32_t error_name_not_resolved = 12007; // ERROR_INTERNET_NAME_NOT_RESOLVED
constexpr std::uint32_t error_incorrect_handle_state =
    12019;                                                // ERROR_INTERNET_INCORRECT_HANDLE_STATE
constexpr std::uint32_t error_connection_aborted = 12030; // ERROR_INTERNET_CONNECTION_ABORTED
constexpr std::uint32_t error_connection_reset = 12031;   // ERROR_INTERNET_CONNECTION_RESET
constexpr std::uint32_t error_invalid_ca = 12045;         // ERROR_INTERNET_INVALID_CA
constexpr std::uint32_t error_header_not_found = 12150;   // ERROR_HTTP_HEADER_NOT_FOUND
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
};

struct CurlInternetClient::Object {
    virtual ~Object() = default;
};

namespace {

struct Session final : CurlInternetClient::Object {
    std::string agent;
    AccessType access = AccessType::direct;
    std::string proxy;
};

struct Connection final : CurlInternetClient::Object {
    std::shared_ptr<const Session> session;
    std::string host;
    int port = 0; // 0: the scheme's default
};

struct Request final : CurlInternetClient::Object {
    std::shared_ptr<const Connection> connection;
    std::string verb;
    std::string path;
    bool http_1_0 = false;
    std::uint32_t flags = 0;

    std::size_t max_body_bytes = 0;
    std::string body;
    std::string head;
    bool head_complete = false;
    std::size_t read_offset = 0;
    std::uint32_t error = error_incorrect_handle_state; // of the exchange; 0 once it succeeded
};

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& request = *static_cast<Request*>(user);
    const std::size_t bytes = size * count;
    if (request.body.size() + bytes > request.max_body_bytes) {
        return 0; // ends the transfer with a write error: a failed request
    }
    request.body.append(data, bytes);
    return bytes;
}

// Called once per head line of every response, redirects and interim ones
// included; each status line starts a new head, so the final one remains.
std::size_t take_head_line(char* data, std::size_t size, std::size_t count, void* user) {
    auto& request = *static_cast<Request*>(user);
    const std::size_t bytes = size * count;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    if (line.substr(0, 5) == "HTTP/") {
        request.head.clear();
        request.head_complete = false;
    }
    request.head.append(line);
    request.head.append("\r\n");
    if (line.empty()) {
        request.head_complete = true;
    }
    // A body of announced length gets its room at once, up to the bound,
    // rather than growing and being copied again and again as it arrives.
    constexpr std::string_view length_name = "content-length:";
    if (line.size() > length_name.size() &&
        equal_ignoring_case(line.substr(0, length_name.size()), length_name)) {
        const std::string value(line.substr(length_name.size()));
        const unsigned long long announced = std::strtoull(value.c_str(), nullptr, 10);
        request.body.reserve(static_cast<std::size_t>(
            std::min<unsigned long long>(announced, request.max_body_bytes)));
    }
    return bytes;
}

} // namespace

CurlInternetClient::CurlInternetClient(CurlLimits limits)
    : limits_(limits) {
    initialise_curl_once();
    curl_ = std::make_unique<Curl>();
}

CurlInternetClient::~CurlInternetClient() = default;

template <typename T>
std::shared_ptr<T> CurlInternetClient::find(InternetHandle handle) const {
    const auto found = objects_.find(handle);
    return found == objects_.end() ? nullptr : std::dynamic_pointer_cast<T>(found->second);
}

InternetHandle CurlInternetClient::keep(std::shared_ptr<Object> object) {
    const InternetHandle handle = next_handle_++;
    objects_.emplace(handle, std::move(object));
    return handle;
}

InternetHandle CurlInternetClient::open(std::string_view agent, AccessType access,
                                        std::string_view proxy) {
    auto session = std::make_shared<Session>();
    session->agent = agent;
    session->access = access;
    session->proxy = proxy;
    last_error_ = 0;
    return keep(std::move(session));
}

InternetHandle CurlInternetClient::connect(InternetHandle internet, std::string_view host,
                                           int port) {
    std::shared_ptr<const Session> session = find<const Session>(internet);
    if (session == nullptr) {
        last_error_ = error_invalid_handle;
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
    last_error_ = 0;
    return keep(std::move(connection));
}

InternetHandle CurlInternetClient::open_request(InternetHandle connection, std::string_view verb,
                                                std::string_view object_path,
                                                std::string_view version, std::uint32_t flags) {
    std::shared_ptr<const Connection> parent = find<const Connection>(connection);
    if (parent == nullptr) {
        last_error_ = error_invalid_handle;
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
    last_error_ = 0;
    return keep(std::move(request));
}

bool CurlInternetClient::send_request(InternetHandle handle, std::string_view headers,
                                      const unsigned char* body, std::size_t body_length) {
    const std::shared_ptr<Request> request = find<Request>(handle);
    if (request == nullptr) {
        last_error_ = error_invalid_handle;
        return false;
    }
    request->error = error_internal;
    last_error_ = error_internal;
    request->body.clear();
    request->head.clear();
    request->head_complete = false;
    request->read_offset = 0;
    request->max_body_bytes = limits_.max_body_bytes;

    CURL* const e = curl_->easy;
    if (e == nullptr) {
        return false;
    }
    curl_easy_reset(e); // nothing of the last request's settings stays
    const Connection& connection = *request->connection;
    const Session& session = *connection.session;
    const bool secure = (request->flags & flag_secure) != 0;
    const std::string_view scheme = secure ? "https" : "http";
    const int port = connection.port != 0 ? connection.port : secure ? 443 : 80;
    const bool bracket =
        connection.host.find(':') != std::string::npos && connection.host.front() != '[';
    std::string& url = curl_->url;
    url.assign(scheme);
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
    url += request->path;

    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                     request->http_1_0 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);

    // A connection of its own for every request, closed once it is over; only
    // the names resolved stay, for the time the limits allow.
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    if (curl_->share != nullptr) {
        curl_easy_setopt(e, CURLOPT_SHARE, curl_->share);
    }
    curl_easy_setopt(e, CURLOPT_DNS_CACHE_TIMEOUT, limits_.name_cache_seconds);

    // Every request blocks the window that made it: the connection must stand
    // within the connect time-out (2 s by default) and the whole exchange end
    // within the total time-out (5 s), or the request fails. A body over the
    // bound (8 MiB) fails it too, with an empty body, rather than letting a
    // broken server exhaust memory. See CurlLimits.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connect_timeout_ms);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limits_.total_timeout_ms);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.max_body_bytes));

    // Only the proxy text counts; an empty proxy also keeps curl from reading
    // one from the environment.
    const std::string proxy =
        session.access == AccessType::proxy ? pick_proxy(session.proxy, scheme) : std::string();
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    if ((request->flags & flag_no_auto_redirect) == 0) {
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
        const char* allowed = secure                                             ? "https"
                              : (request->flags & flag_ignore_redirect_to_https) ? "http,https"
                                                                                 : "http";
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, allowed);
    }
    if ((request->flags & flag_no_cookies) == 0) {
        curl_easy_setopt(e, CURLOPT_COOKIEFILE, ""); // in memory, for this request only
    }
    if (!session.agent.empty()) {
        curl_easy_setopt(e, CURLOPT_USERAGENT, session.agent.c_str());
    }

    // The caller's lines in their order; a name given without a value keeps
    // curl from adding that header itself. curl only reads the list, so it is
    // built over text of our own rather than over a copy of each line.
    constexpr std::array<std::string_view, 4> own_names = {"Accept", "Expect", "Content-Type",
                                                           "Proxy-Connection"};
    std::array<bool, own_names.size()> given{};
    std::string& text = curl_->header_text;
    std::vector<curl_slist>& list = curl_->header_list;
    text.clear();
    list.clear();
    // Each line gives its line break for the NUL that ends it (the last line
    // may have none), and each name of our own takes its colon and NUL: with
    // this room the text never moves while the list is pointed into it.
    std::size_t room = headers.size() + 1;
    for (const std::string_view name : own_names) {
        room += name.size() + 2;
    }
    text.reserve(room);
    const auto add_line = [&](std::string_view line, std::string_view ending) {
        list.push_back(curl_slist{text.data() + text.size(), nullptr});
        text.append(line);
        text.append(ending);
        text += '\0';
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
    for (std::size_t k = 1; k < list.size(); ++k) {
        list[k - 1].next = &list[k];
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, list.empty() ? nullptr : list.data());

    const std::string& verb = request->verb;
    static const unsigned char no_body = 0;
    if (verb == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (body_length > 0 || verb == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, body != nullptr ? body : &no_body);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(body != nullptr ? body_length : 0));
        if (verb != "POST") {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verb.c_str());
        }
    } else if (verb == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verb.c_str());
    }

    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, take_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, request.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, take_head_line);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, request.get());

    const CURLcode result = curl_easy_perform(e);
    // The reset before the next request keeps the handle's cookie store,
    // which would go on gathering and sending cookies even for a request that
    // wants none. The store belonged to this request alone: throw it away.
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, nullptr);
    if (result != CURLE_OK || !request->head_complete) {
        request->body.clear();
        request->head.clear();
        request->head_complete = false;
        request->error = result != CURLE_OK ? error_number(result) : error_invalid_server_response;
        last_error_ = request->error;
        return false;
    }
    request->error = 0;
    last_error_ = 0;
    return true;
}

std::size_t CurlInternetClient::read(InternetHandle handle, unsigned char* buffer,
                                     std::size_t capacity) {
    const std::shared_ptr<Request> request = find<Request>(handle);
    if (request == nullptr) {
        last_error_ = error_invalid_handle;
        return 0;
    }
    if (buffer == nullptr) {
        last_error_ = error_invalid_parameter;
        return 0;
    }
    last_error_ = request->error;
    const std::size_t count = std::min(capacity, request->body.size() - request->read_offset);
    std::copy_n(request->body.data() + request->read_offset, count, buffer);
    request->read_offset += count;
    return count;
}

bool CurlInternetClient::query_raw_headers(InternetHandle handle, char* buffer,
                                           std::size_t& length) {
    const std::shared_ptr<const Request> request = find<const Request>(handle);
    if (request == nullptr) {
        last_error_ = error_invalid_handle;
        return false;
    }
    if (!request->head_complete) {
        last_error_ = request->error != 0 ? request->error : error_header_not_found;
        return false;
    }
    const std::string& head = request->head;
    if (buffer == nullptr || head.size() + 1 > length) {
        length = head.size() + 1; // the room it needs, as the platform client reports it
        last_error_ = error_insufficient_buffer;
        return false;
    }
    last_error_ = 0;
    std::copy(head.begin(), head.end(), buffer);
    buffer[head.size()] = '\0';
    length = head.size();
    return true;
}

void CurlInternetClient::close(InternetHandle handle) {
    last_error_ = objects_.erase(handle) == 1 ? 0 : error_invalid_handle;
}

} // namespace zorvane::http
