#include "quotes/quote_exchange.h"

#include "http/http_request.h"

#include <cstdlib>

namespace zorvane::quotes {

namespace {

// The public service refuses every request that does not come, by its
// Referer, from its own site: it answers 403 with a short text and no fields.
// So the quote request names that site; header completion then adds Accept
// and Accept-Language but no second Referer.
constexpr std::string_view quote_referer = "Referer: http://finance.sina.com.cn/";

constexpr char quote_host_variable[] = "ZORVANE_QUOTE_HOST";

} // namespace

Text market_prefix(std::string_view code) {
    return core::parse_integer(code) <= 599999 ? "sz" : "sh";
}

Text stock_symbol(std::string_view code) {
    return core::join_texts({market_prefix(code), code});
}

std::optional<Quote> quote_from_fields(const TextArray& fields) {
    if (fields.size() < 4) {
        return std::nullopt;
    }
    return Quote{.name = fields[0], .price = fields[1], .change = fields[2], .percent = fields[3]};
}

Text cut_payload(std::string_view reply) {
    // A text ends at its first zero byte.
    const std::string_view text = reply.substr(0, reply.find('\0'));
    const int equals = core::find_forward(text, "=");
    const int semicolon = core::find_forward(text, ";");
    return core::text_slice(text, equals + 2, semicolon - equals - 3);
}

Text quote_host_from_environment() {
    const char* value = std::getenv(quote_host_variable);
    if (value == nullptr || *value == '\0') {
        return Text(public_quote_host);
    }
    return value;
}

QuoteService::QuoteService(http::InternetClient& client, Text host)
    : client_(client)
    , host_(std::move(host)) {}

Text QuoteService::quote_url(std::string_view symbol) const {
    return core::join_texts({"http://", host_, "/list=s_", symbol});
}

TextArray QuoteService::fetch_quote_fields(std::string_view url) const {
    http::RequestOptions options;
    options.extra_headers = quote_referer;
    const Text payload =
        cut_payload(core::bytes_to_text(http::http_request(client_, url, options)));
    if (payload.empty()) {
        return {};
    }
    return core::split_at(payload, ",");
}

std::optional<Quote> QuoteService::fetch_quote(std::string_view url) const {
    return quote_from_fields(fetch_quote_fields(url));
}

std::optional<Quote> QuoteService::fetch_code_quote(std::string_view code) const {
    // The symbol ends the URL: its market prefix, then the code.
    const Text head = quote_url(market_prefix(code));
    if (head.size() + code.size() > http::max_url_bytes) {
        return std::nullopt;
    }
    return fetch_quote(core::join_texts({head, code}));
}

} // namespace zorvane::quotes
