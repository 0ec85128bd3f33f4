// Fuzzes the reading of quote replies: any body, delivered in pieces of any
// size through the recording client, is cut and split without reading past
// it, the fields are exactly the payload's pieces, and a quote is their
// first four.

#include "core/text.h"
#include "quotes/quote_exchange.h"
#include "support/fuzz_support.h"
#include "support/recording_internet_client.h"

#include <cstdint>
#include <optional>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

using namespace zorvane;
using test::ExactBytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const std::size_t piece = provider.ConsumeIntegralInRange<std::size_t>(1, 2048);
    const ExactBytes reply(provider.ConsumeRemainingBytesAsString());

    // The payload lies inside the reply text, which ends at the first zero byte.
    const std::string_view text = reply.view().substr(0, reply.view().find('\0'));
    const core::Text payload = quotes::cut_payload(reply.view());
    FUZZ_CHECK(payload.size() <= text.size());
    FUZZ_CHECK(payload.empty() || text.find(payload) != std::string_view::npos);
    FUZZ_CHECK(payload.find('\0') == core::Text::npos);

    test::RecordingInternetClient client;
    client.body.assign(reply.view().begin(), reply.view().end());
    client.most_per_read = piece;
    const quotes::QuoteService service(client, "quotes.test");
    const core::TextArray fields = service.fetch_quote_fields(service.quote_url("sh600000"));

    // Joined again, the fields give the payload (less a closing comma, which
    // adds no field).
    core::Text joined;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        joined += (k == 0 ? "" : ",") + fields[k];
    }
    const bool closing_comma = !payload.empty() && payload.back() == ',';
    FUZZ_CHECK(joined == payload || (closing_comma && joined + "," == payload));
    FUZZ_CHECK(payload.empty() == fields.empty());

    // A quote is made of the first four fields, and only when there are four.
    const std::optional<quotes::Quote> quote = quotes::quote_from_fields(fields);
    FUZZ_CHECK(quote.has_value() == (fields.size() >= 4));
    if (quote) {
        FUZZ_CHECK(quote->name == fields[0] && quote->price == fields[1] &&
                   quote->change == fields[2] && quote->percent == fields[3]);
    }
    return 0;
}
