#pragma once

// The one exchange behind every figure on screen: one HTTP GET per symbol,
// answered by text shaped like
//   var hq_str_s_sh600000="NAME,PRICE,CHANGE,PERCENT,VOLUME,AMOUNT";
// in GBK. Fields are numbered from 1: 1 name, 2 price or level, 3 change,
// 4 change in percent. Only the exchange reads that layout: the slots, the
// index strip and the floating window take a Quote.

#include "core/text.h"
#include "http/internet_client.h"

#include <optional>
#include <string_view>

namespace zorvane::quotes {

using core::Text;
using core::TextArray;

// "sz" for codes whose integer value is at most 599999 (a signed test), else "sh".
Text market_prefix(std::string_view code);
// The market prefix followed by the code exactly as typed: "sh600000".
Text stock_symbol(std::string_view code);

// What a reply tells of one stock or index: its first four fields, as the
// reply's GBK texts, neither trimmed nor checked to be numbers.
struct Quote {
    Text name;
    // The price, or an index's level.
    Text price;
    // Signed, in the units of the price.
    Text change;
    // The change in percent, signed, without "%".
    Text percent;

    friend bool operator==(const Quote&, const Quote&) = default;
};

// The quote that the fields make; none with fewer than four fields. Fields
// after the fourth are not used.
std::optional<Quote> quote_from_fields(const TextArray& fields);

// The payload between the first "=" and the first ";", less one delimiter
// byte at each end; empty when those positions do not allow it.
Text cut_payload(std::string_view reply);

// The public quote service. The environment variable ZORVANE_QUOTE_HOST
// (host or host:port) replaces it, so tests and demos can use a local one.
inline constexpr std::string_view public_quote_host = "hq.sinajs.cn";
Text quote_host_from_environment();

class QuoteService {
public:
    QuoteService(http::InternetClient& client, Text host);

    // "http://" + host + "/list=s_" + symbol.
    Text quote_url(std::string_view symbol) const;
    // One request; every failure gives no fields.
    TextArray fetch_quote_fields(std::string_view url) const;
    // One request; none when the reply has no payload or too few fields,
    // which includes every failure.
    std::optional<Quote> fetch_quote(std::string_view url) const;
    // fetch_quote of quote_url(stock_symbol(code)). A code too long for any
    // URL (http::max_url_bytes) asks nothing and gives none, without being
    // copied into one: a code box may hold a page field of megabytes.
    std::optional<Quote> fetch_code_quote(std::string_view code) const;

private:
    http::InternetClient& client_;
    Text host_;
};

} // namespace zorvane::quotes
