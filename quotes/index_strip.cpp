#include "quotes/index_strip.h"

#include "main_window/controls.h"

#include <optional>

namespace zorvane::quotes {

namespace {

// Changes within this distance of zero count as flat.
constexpr double flat_threshold = 1e-7;

} // namespace

const std::array<IndexRow, 3>& index_rows() {
    const auto& lines = main_window::index_line_controls();
    static const std::array<IndexRow, 3> rows = {{
        {lines[0].label, lines[0].timer, "sh000001"},
        {lines[1].label, lines[1].timer, "sz399001"},
        {lines[2].label, lines[2].timer, "sz399006"},
    }};
    return rows;
}

void refresh_index_label(ui::WindowLayer& layer, const QuoteService& service, const IndexRow& row) {
    const std::optional<Quote> quote = service.fetch_quote(service.quote_url(row.symbol));
    // Without the four fields there is no line to show: the label keeps the last one.
    if (!quote) {
        return;
    }
    const ui::ControlRef label{main_window::window_id, row.label};
    layer.assign_property(label, ui::Property::label_text,
                          core::join_texts({quote->name, ":", quote->price, "   ", quote->change,
                                            "    ", quote->percent, "%"}));
    const double change = static_cast<double>(core::parse_number(quote->change));
    ui::Colour colour = ui::black;
    if (change > flat_threshold) {
        colour = ui::red;
    } else if (change < -flat_threshold) {
        colour = ui::green;
    }
    layer.assign_property(label, ui::Property::label_colour, static_cast<std::int64_t>(colour));
}

} // namespace zorvane::quotes
