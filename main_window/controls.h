#pragma once

// The main window's id and the names of the controls that the logic
// addresses: the grid of eight holding slots, the page's 24 fields, the index
// strip, the page controls, the check box and the timers. The window's
// description, the pages, the quotes and every handler take the names from
// here, so each is spelt once. The names are GBK texts kept in controls.cpp:
// a header that the Qt layer may include holds no non-ASCII literal.

#include "core/text.h"
#include "ui/window_definition.h"

#include <array>
#include <string_view>

namespace zorvane::main_window {

using core::Text;

inline const ui::WindowId window_id = "main";

inline constexpr int slot_count = 8;
// Code, shares and cost of each slot.
inline constexpr int page_field_count = 3 * slot_count;
inline constexpr int timer_count = 14;
inline constexpr int index_line_count = 3;

// Slot N: the controls whose names end in N, and the timer that refreshes it.
struct SlotControls {
    Text timer;
    Text code_box;
    Text shares_box;
    Text cost_box;
    Text name_label;
    Text price_label;
    Text change_label;
    Text profit_label;
};

// Element N - 1 is slot N.
const std::array<SlotControls, slot_count>& slot_controls();

// The edit boxes a page holds, in page-file order: the codes, the shares and
// the costs of slots 1 to 8.
const std::array<Text, page_field_count>& page_field_boxes();

// 时钟1 to 时钟14; element N - 1 is 时钟N.
const std::array<Text, timer_count>& timers();

// One line of the index strip: its label and the timer that refreshes it.
struct IndexLineControls {
    Text label;
    Text timer;
};

// The strip's lines, top to bottom.
const std::array<IndexLineControls, index_line_count>& index_line_controls();

// The controls that stand alone.
namespace control {

extern const std::string_view page_number_box;
extern const std::string_view read_button;
extern const std::string_view save_button;
extern const std::string_view previous_page_button;
extern const std::string_view next_page_button;
extern const std::string_view floating_box;

} // namespace control

} // namespace zorvane::main_window
