// The quote exchange: symbols, URLs, payloads and fields, with the request
// going over loopback to a server that records it.

#include "http/http_request.h"
#include "http/platform_client.h"
#include "quotes/quote_exchange.h"
#include "support/environment.h"
#include "support/loopback_server.h"

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace zorvane::quotes {
namespace {

using test::http_reply;
using test::LoopbackServer;

// The code is read as a signed integer, with leading spaces skipped and non-numbers counting as 0.
// The rows 599999 and 600000 pin where sz gives way to sh, and -700000, lying below, is sz.
TEST(MarketPrefix, ChoosesByTheCodesIntegerValue) {
    struct Row {
        const char* code;
        const char* prefix;
    };
    const Row rows[] =
        {
            {"600000", "sh"}, {"601000", "sh"}, {" 600000", "sh"},
            {"599999", "sz"}, {"000001", "sz"}, {"300001", "sz"},
            {"", "sz"},       {"abc", "sz"},    {"-700000", "sz"}, // the comparison is signed
        };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("code '") + row.code + "'");
        EXPECT_EQ(market_prefix(row.code), row.prefix);
    }
}

// The URL is the host, "/list=s_" and the symbol. The code is neither trimmed nor escaped, so "
// 600000" keeps its space. Building the symbol by hand and through stock_symbol must agree on
// every row.
TEST(QuoteUrl, CarriesTheCodeAsTyped) {
    const auto owned_client = http::make_platform_client();
    http::InternetClient& client = *owned_client;
    const QuoteService service(client, "quotes.test");
    struct Row {
        const char* code;
        const char* url;
    };
    const Row rows[] = {
        {"600000", "http://quotes.test/list=s_sh600000"},
        {"000001", "http://quotes.test/list=s_sz000001"},
        {" 600000", "http://quotes.test/list=s_sh 600000"},
        {"", "http://quotes.test/list=s_sz"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("code '") + row.code + "'");
        EXPECT_EQ(service.quote_url(market_prefix(row.code) + row.code), row.url);
        EXPECT_EQ(service.quote_url(stock_symbol(row.code)), row.url);
    }
}

// The byte right after '=' and the byte right before ';' are dropped as quote marks. In "x=abc;"
// the '=' is at 1 and ';' at 5, so only "b" is left, and "x=ab;" leaves nothing. The reply is read
// only up to its first zero byte, so a ';' past one is never found. The remaining rows fix the
// result when a delimiter is missing or out of order.
TEST(CutPayload, TakesWhatLiesBetweenTheDelimitersOfEqualsAndSemicolon) {
    struct Row {
        const char* name;
        std::string reply;
        const char* payload;
    };
    const Row rows[] = {
        {"a whole reply", "var hq_str_s_sh600000=\"A,1.00,0.01,1.00,5,6\";\n",
         "A,1.00,0.01,1.00,5,6"},
        {"no '='", "abc;def", "ab"},
        {"no ';'", "var x=\"A,1\"", ""},
        {"';' before '='", "a;b=\"c\"", ""},
        {"nothing between the delimiters", "var x=\"\";", ""},
        {"';' three bytes after '='", "x=ab;", ""},
        {"';' four bytes after '='", "x=abc;", "b"},
        {"a zero byte inside", std::string("var x=\"A,1\0,2\";", 15), ""},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cut_payload(row.reply), row.payload);
    }
}

// Each row gets its own loopback server, while the one platform client serves them all. The
// payload is split at every comma with no trimming, and a closing comma adds no field. A body with
// no payload, a zero byte before ';' or a reply without the delimiters gives no fields at all.
TEST(FetchQuoteFields, SplitsThePayloadAtCommas) {
    struct Row {
        const char* name;
        std::string body;
        TextArray fields;
    };
    const Row rows[] = {
        {"six fields",
         "var hq_str_s_sh600000=\"A,1.00,0.01,1.00,5,6\";\n",
         {"A", "1.00", "0.01", "1.00", "5", "6"}},
        {"a GBK name",
         "var hq_str_s_sh600000=\"浦发银行,10.23,0.12,1.19,123456,7890\";\n",
         {"浦发银行", "10.23", "0.12", "1.19", "123456", "7890"}},
        {"empty field between two commas", "v=\"a,,b\";", {"a", "", "b"}},
        {"trailing comma adds none", "v=\"a,b,\";", {"a", "b"}},
        {"leading comma gives an empty first", "v=\",a\";", {"", "a"}},
        {"fields are not trimmed", "v=\" a , b\";", {" a ", " b"}},
        {"unlisted symbol", "var hq_str_s_sz123456=\"\";\n", {}},
        {"empty body", "", {}},
        {"a zero byte before the ';'", std::string("v=\"a,b\0\";", 9), {}},
        {"the public service's refusal", "Kinsoku jikou desu!", {}},
    };
    const auto owned_client = http::make_platform_client();
    http::InternetClient& client = *owned_client;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackServer server(http_reply("200 OK", row.body));
        const QuoteService service(client, "127.0.0.1:" + std::to_string(server.port()));

        EXPECT_EQ(service.fetch_quote_fields(service.quote_url("sh600000")), row.fields);
    }
}

// A quote is the first four fields as they come; fewer make none.
TEST(QuoteFromFields, TakesTheFirstFourFieldsOrNone) {
    struct Row {
        const char* name;
        TextArray fields;
        std::optional<Quote> quote;
    };
    // Fields are taken in order as name, price, change and percent, untouched. A fifth or later
    // field is dropped, and three or fewer give nullopt.
    const Row rows[] = {
        {"six fields",
         {"浦发银行", "10.23", "0.12", "1.19", "123456", "7890"},
         Quote{"浦发银行", "10.23", "0.12", "1.19"}},
        {"exactly four",
         {"A", "3000.12", "-12.34", "-0.41"},
         Quote{"A", "3000.12", "-12.34", "-0.41"}},
        {"empty and untrimmed fields", {"", "", " 3 ", "x"}, Quote{"", "", " 3 ", "x"}},
        {"three fields", {"A", "1", "2"}, std::nullopt},
        {"no fields", {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(quote_from_fields(row.fields), row.quote);
    }
}

// Goes the whole way, request, payload, fields and quote, through one loopback reply.
TEST(FetchQuote, GivesTheQuoteOfTheReply) {
    LoopbackServer server(
        http_reply("200 OK", "var hq_str_s_sh600000=\"浦发银行,10.23,0.12,1.19,123456,7890\";\n"));
    const auto owned_client = http::make_platform_client();
    const QuoteService service(*owned_client, "127.0.0.1:" + std::to_string(server.port()));

    EXPECT_EQ(service.fetch_quote(service.quote_url("sh600000")),
              (Quote{"浦发银行", "10.23", "0.12", "1.19"}));
}

// A code box may hold a page field of megabytes: a code that no URL can hold
// asks nothing; one that just fits is asked for whole.
TEST(FetchCodeQuote, AsksForTheCodeUnlessNoUrlCanHoldIt) {
    LoopbackServer server(http_reply("200 OK", "var hq_str_s_sh600000=\"A,1,2,3,4,5\";"));
    const auto owned_client = http::make_platform_client();
    const QuoteService service(*owned_client, "127.0.0.1:" + std::to_string(server.port()));
    // The bytes left for the code once host, path and "sh" are in. A code starting with 6 and
    // padded with zeros gets sh, so "6" plus room - 1 zeros makes a URL of exactly max_url_bytes,
    // and one more zero goes one byte over.
    const std::size_t room = http::max_url_bytes - service.quote_url("sh").size();
    const struct {
        const char* name;
        std::string code;
        bool asked;
    } rows[] = {
        {"a code", "600000", true},
        {"a code that just fits", "6" + std::string(room - 1, '0'), true},
        {"a byte more", "6" + std::string(room, '0'), false},
        {"a field of a megabyte", std::string(1 << 20, '6'), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t before = server.requests().size();
        const std::optional<Quote> quote = service.fetch_code_quote(row.code);
        // Counting the server's requests shows that a code that cannot fit sends nothing at all,
        // rather than a cut URL.
        ASSERT_EQ(server.requests().size(), before + (row.asked ? 1 : 0));
        EXPECT_EQ(quote.has_value(), row.asked);
        if (row.asked) {
            // The request line must carry the whole code after its prefix, so a fitting code is
            // never shortened.
            const std::string line = "GET /list=s_" + market_prefix(row.code) + row.code + " HTTP/";
            EXPECT_TRUE(server.requests().back().starts_with(line)) << "not the code whole";
        }
    }
}

// The public service refuses requests without a Referer from its own site, so
// the quote request names one; completion must not add a second.
TEST(FetchQuoteFields, SendsOneRefererFromTheQuoteSite) {
    LoopbackServer server(http_reply("200 OK", "var hq_str_s_sh600000=\"A,1,2,3,4,5\";"));
    const auto owned_client = http::make_platform_client();
    http::InternetClient& client = *owned_client;
    const QuoteService service(client, "127.0.0.1:" + std::to_string(server.port()));

    EXPECT_EQ(service.fetch_quote_fields(service.quote_url("sh600000")).size(), 6U);

    ASSERT_EQ(server.requests().size(), 1U);
    // Compared byte for byte, so the header order, the single Referer and the blank line ending
    // the request are all fixed. Host carries the loopback port.
    EXPECT_EQ(server.requests()[0],
              "GET /list=s_sh600000 HTTP/1.1\r\n"
              "Host: 127.0.0.1:" +
                  std::to_string(server.port()) +
                  "\r\n"
                  "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n"
                  "Referer: http://finance.sina.com.cn/\r\n"
                  "Accept: */*\r\n"
                  "Accept-Language: zh-cn\r\n"
                  "\r\n");
}

TEST(FetchQuoteFields, GivesNoFieldsWhenNobodyAnswers) {
    // A port with nothing answering: the failed request gives an empty field array, and so no
    // quote.
    const test::RefusingPort refusing;
    const auto owned_client = http::make_platform_client();
    http::InternetClient& client = *owned_client;
    const QuoteService service(client, "127.0.0.1:" + std::to_string(refusing.port()));

    EXPECT_TRUE(service.fetch_quote_fields(service.quote_url("sh600000")).empty());
    EXPECT_FALSE(service.fetch_quote(service.quote_url("sh600000")).has_value());
}

TEST(QuoteHost, ComesFromTheEnvironmentWhenSet) {
    struct Row {
        std::optional<std::string> value;
        const char* host;
    };
    // An unset and an empty variable both fall back to the default host. Any other value is used
    // as given, port included.
    const Row rows[] = {
        {std::nullopt, "hq.sinajs.cn"}, {"", "hq.sinajs.cn"}, {"127.0.0.1:8080", "127.0.0.1:8080"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value.value_or("(unset)"));
        // Sets or unsets the variable for this row's scope only.
        const test::ScopedEnvironment environment({{"ZORVANE_QUOTE_HOST", row.value}});
        EXPECT_EQ(quote_host_from_environment(), row.host);
    }
}

} // namespace
} // namespace zorvane::quotes
