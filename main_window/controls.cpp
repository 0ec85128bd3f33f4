/*
 * Builds the main window's control names once, on first use, and hands them out by const reference
 * from function-local statics. A name is a stem followed by the decimal form of a number, so slot
 * N's controls all end in N. Slots and index lines take their timers from two number tables, which
 * a compile-time check keeps in range and free of overlap. The page's field boxes are read from
 * the slot table, so asking for them builds the slots first, and building the slots builds the
 * timers first.
 */
#include "main_window/controls.h"

#include <cstddef>
#include <string>

namespace zorvane::main_window {

namespace {

// The stem followed by the number's decimal digits, as in a stem with 3 giving that stem ending in
// 3.
Text numbered(std::string_view stem, int number) {
    return core::join_texts({stem, std::to_string(number)});
}

std::array<Text, timer_count> make_timers() {
    std::array<Text, timer_count> names;
    // Counts from 1 because the names do; element n - 1 holds number n.
    for (int n = 1; n <= timer_count; ++n) {
        names[static_cast<std::size_t>(n - 1)] = numbered("时钟", n);
    }
    return names;
}

// Slots 4 to 8 run on 时钟6 to 时钟10: 时钟4, 时钟5 and 时钟11 drive the index
// strip, and 时钟12 to 时钟14 drive nothing.
constexpr std::array<int, slot_count> slot_timer_numbers = {1, 2, 3, 6, 7, 8, 9, 10};
constexpr std::array<int, index_line_count> index_timer_numbers = {4, 5, 11};

// No timer drives two things, and each is one of the window's.
consteval bool timers_drive_one_thing_each() {
    // Sized one past timer_count so that numbers 1 to 14 index it directly; element 0 stays
    // unused.
    std::array<int, timer_count + 1> uses{};
    const auto use = [&uses](int n) {
        // The range test comes first, so an out-of-range number is never used as an index; a
        // number seen a second time has a count of 2 and fails.
        return n >= 1 && n <= timer_count && ++uses[static_cast<std::size_t>(n)] == 1;
    };
    for (const int n : slot_timer_numbers) {
        if (!use(n)) {
            return false;
        }
    }
    for (const int n : index_timer_numbers) {
        if (!use(n)) {
            return false;
        }
    }
    return true;
}
// Editing either table to reuse a timer, or to name one outside 1 to 14, stops the build here.
static_assert(timers_drive_one_thing_each());

const Text& numbered_timer(int number) {
    // Takes a 1-based number and does no range check; the numbers passed come from the tables
    // checked above.
    return timers()[static_cast<std::size_t>(number - 1)];
}

std::array<SlotControls, slot_count> make_slot_controls() {
    std::array<SlotControls, slot_count> slots;
    for (int n = 1; n <= slot_count; ++n) {
        const auto k = static_cast<std::size_t>(n - 1);
        slots[k] = SlotControls{
            .timer = numbered_timer(slot_timer_numbers[k]),
            .code_box = numbered("代码", n),
            .shares_box = numbered("股票数量", n),
            .cost_box = numbered("成本", n),
            .name_label = numbered("股票", n),
            .price_label = numbered("现价", n),
            .change_label = numbered("涨跌", n),
            .profit_label = numbered("收益", n),
        };
    }
    return slots;
}

std::array<Text, page_field_count> make_page_field_boxes() {
    std::array<Text, page_field_count> boxes;
    // k runs from 0 to 23 in three runs of eight: code boxes at 0 to 7, shares at 8 to 15, costs
    // at 16 to 23, so slot 3's cost box lands at 16 + 2 = 18.
    std::size_t k = 0;
    // The order of these three members sets the page-file order that the header promises.
    for (Text SlotControls::*box :
         {&SlotControls::code_box, &SlotControls::shares_box, &SlotControls::cost_box}) {
        for (const SlotControls& slot : slot_controls()) {
            boxes[k++] = slot.*box;
        }
    }
    return boxes;
}

} // namespace

const std::array<SlotControls, slot_count>& slot_controls() {
    static const std::array<SlotControls, slot_count> slots = make_slot_controls();
    return slots;
}

const std::array<Text, page_field_count>& page_field_boxes() {
    static const std::array<Text, page_field_count> boxes = make_page_field_boxes();
    return boxes;
}

const std::array<Text, timer_count>& timers() {
    static const std::array<Text, timer_count> names = make_timers();
    return names;
}

const std::array<IndexLineControls, index_line_count>& index_line_controls() {
    // Each line's timer comes from index_timer_numbers in the same position, giving 时钟4, 时钟5 and
    // 时钟11 from top to bottom.
    static const std::array<IndexLineControls, index_line_count> lines = {{
        {"标签1", numbered_timer(index_timer_numbers[0])},
        {"标签3", numbered_timer(index_timer_numbers[1])},
        {"标签4", numbered_timer(index_timer_numbers[2])},
    }};
    return lines;
}

namespace control {

const std::string_view page_number_box = "编辑框1";
const std::string_view read_button = "读取";
const std::string_view save_button = "保存";
const std::string_view previous_page_button = "上一页";
const std::string_view next_page_button = "下一页";
const std::string_view floating_box = "启用悬浮窗";

} // namespace control

} // namespace zorvane::main_window
