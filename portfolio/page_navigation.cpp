/*
 * Moves the grid between pages. Each button first saves the page shown through
 * save_page_or_say_so, then rewrites the page number box, empties the grid with clear_grid and
 * loads the page the box now names. load_page reads the number back from the box, so it must be
 * written before loading.
 */
#include "portfolio/page_navigation.h"

#include "main_window/controls.h"
#include "portfolio/page_files.h"

namespace zorvane::portfolio {

namespace {

ui::ControlRef page_box() {
    return {main_window::window_id, Text(main_window::control::page_number_box)};
}

std::int32_t page_number(const ui::WindowLayer& layer) {
    return core::parse_integer(ui::text_property(layer, page_box(), ui::Property::edit_text));
}

void set_page_number(ui::WindowLayer& layer, double number) {
    layer.assign_property(page_box(), ui::Property::edit_text, core::format_number(number));
}

} // namespace

void clear_grid(ui::WindowLayer& layer) {
    for (const Text& box : main_window::page_field_boxes()) {
        layer.assign_property({main_window::window_id, box}, ui::Property::edit_text, Text());
    }
    // Names, then prices, then changes, then profits, each for slots 1 to 8.
    for (Text main_window::SlotControls::*label :
         {&main_window::SlotControls::name_label, &main_window::SlotControls::price_label,
          &main_window::SlotControls::change_label, &main_window::SlotControls::profit_label}) {
        for (const main_window::SlotControls& slot : main_window::slot_controls()) {
            layer.assign_property({main_window::window_id, slot.*label}, ui::Property::label_text,
                                  Text());
        }
    }
}

void next_page(ui::WindowLayer& layer, PageFiles& pages) {
    if (!save_page_or_say_so(layer, pages)) {
        return;
    }
    // The sum is taken as a double, so a box holding the largest 32-bit value does not overflow
    // the integer.
    set_page_number(layer, static_cast<double>(page_number(layer)) + 1);
    // load_page leaves boxes without an item untouched, so clearing first keeps a missing or short
    // file from showing the old page's fields.
    clear_grid(layer);
    load_page(layer, pages);
}

void previous_page(ui::WindowLayer& layer, PageFiles& pages) {
    if (!save_page_or_say_so(layer, pages)) {
        return;
    }
    set_page_number(layer, static_cast<double>(page_number(layer)) - 1);
    // From page 1, 1 - 1 gives 0, which becomes "1", so page 1 is saved and loaded again.
    if (page_number(layer) <= 0) {
        layer.assign_property(page_box(), ui::Property::edit_text, Text("1"));
    }
    clear_grid(layer);
    load_page(layer, pages);
}

} // namespace zorvane::portfolio
