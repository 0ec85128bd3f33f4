// Fuzzes the reading of page files, which the user may have edited by hand or
// which may be anything at all: the main window's grid loads one through
// load_page, and the floating window reads page 1 for its rotation. The whole
// program runs once on the simulated screen; each input is the content of
// every page file.

#include "app/program.h"
#include "core/text.h"
#include "main_window/controls.h"
#include "portfolio/page_files.h"
#include "support/fuzz_support.h"
#include "support/scripted_quote_client.h"
#include "ui/simulated/simulated_window_layer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace {

using namespace zorvane;

// Every path reads as the content of the current input.
class InputFiles final : public core::FileSystem {
public:
    core::Text program_directory() const override { return "C:\\Zorvane"; }
    bool create_folder(std::string_view) override { return true; }
    // In pieces of 1 to 7 bytes, so that every kind of byte falls on a piece's edge.
    core::ReadResult read_file_pieces(std::string_view, const PieceTaker& take) const override {
        std::size_t size = 1;
        for (std::size_t start = 0; start < content.size(); start += size, size = size % 7 + 1) {
            const std::size_t n = std::min(size, content.size() - start);
            if (!take(std::span(content.data() + start, n))) {
                break;
            }
        }
        return core::ReadResult::read;
    }
    bool write_file_pieces(std::string_view, const ContentGiver&) override { return true; }

    core::ByteBuffer content;
};

struct World {
    World() {
        client.answer_quote("sh600000", "A,10.00,0.10,1.00,5,6");
        program.start();
        screen.settle();
    }
    InputFiles files;
    test::ScriptedQuoteClient client;
    quotes::QuoteService quotes{client, "quotes.test"};
    ui::SimulatedWindowLayer screen{1920, 1080};
    app::Program program{screen, files, quotes};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World& world = *new World; // lives for the whole run
    world.files.content.assign(data, data + size);
    const core::TextArray items = portfolio::read_page_items(world.files, "1");
    // A page's items are split_at's, as far as a page reaches, with item 1 unkept.
    core::TextArray whole =
        core::split_at(core::bytes_to_text(world.files.content), "|", portfolio::page_item_count);
    if (!whole.empty()) {
        whole[0].clear();
    }
    FUZZ_CHECK(items == whole);

    portfolio::load_page(world.screen, world.program.pages());
    const auto& boxes = main_window::page_field_boxes();
    for (std::size_t k = 0; k < boxes.size() && k + 1 < items.size(); ++k) {
        const core::Text shown = ui::text_property(world.screen, {main_window::window_id, boxes[k]},
                                                   ui::Property::edit_text);
        FUZZ_CHECK(shown.size() <= items[k + 1].size());
    }

    floating::FloatingWindow& floating = world.program.floating_window();
    floating.advance_and_read();
    FUZZ_CHECK(floating.rotation_index() >= 2 && floating.rotation_index() <= 9);
    // The floating window reads as far as the codes reach, item 9.
    const core::TextArray codes(items.begin(),
                                items.begin() + std::min<std::ptrdiff_t>(std::ssize(items), 9));
    FUZZ_CHECK(floating.page_items() == codes);
    return 0;
}
