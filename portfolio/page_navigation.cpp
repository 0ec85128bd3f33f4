#include "portfolio/page_navigation.h"

#include "portfolio/page_files.h"
#include "ui/main_window_controls.h"
#include "ui/window_ids.h"

namespace zorvane::portfolio {

namespace {

ui::ControlRef page_box() {
    return {ui::main_window_id, Text(ui::main_control::page_number_box)};
}

std::int32_t page_number(const ui::WindowLayer& layer) {
    return core::parse_integer(ui::text_property(layer, page_box(), ui::Property::edit_text));
}

void set_page_number(ui::WindowLayer& layer, double number) {
    layer.assign_property(page_box(), ui::Property::edit_text, core::format_number(number));
}

} // namespace

void clear_grid(ui::WindowLayer& layer) {
    for (const Text& box : ui::page_field_boxes()) {
        layer.assign_property({ui::main_window_id, box}, ui::Property::edit_text, Text());
    }
    // Names, then prices, then changes, then profits, each for slots 1 to 8.
    for (Text ui::SlotControls::*label :
         {&ui::SlotControls::name_label, &ui::SlotControls::price_label,
          &ui::SlotControls::change_label, &ui::SlotControls::profit_label}) {
        for (const ui::SlotControls& slot : ui::slot_controls()) {
            layer.assign_property({ui::main_window_id, slot.*label}, ui::Property::label_text,
                                  Text());
        }
    }
}

void next_page(ui::WindowLayer& layer, PageFiles& pages) {
    if (!save_page_or_say_so(layer, pages)) {
        return;
    }
    set_page_number(layer, static_cast<double>(page_number(layer)) + 1);
    clear_grid(layer);
    load_page(layer, pages);
}

void previous_page(ui::WindowLayer& layer, PageFiles& pages) {
    if (!save_page_or_say_so(layer, pages)) {
        return;
    }
    set_page_number(layer, static_cast<double>(page_number(layer)) - 1);
    if (page_number(layer) <= 0) {
        layer.assign_property(page_box(), ui::Property::edit_text, Text("1"));
    }
    clear_grid(layer);
    load_page(layer, pages);
}

} // namespace zorvane::portfolio
