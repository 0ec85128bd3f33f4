/*
 * Describes the main window as plain data that MainWindow later fills with handlers. description
 * sets the window's settings, then appends controls in a fixed order: column headings, eight slot
 * rows, the lower area, fourteen timers and the hidden tray menu. Every name it uses comes from
 * controls.h or the tray menu's table, so it matches the names that handlers are bound to.
 * Positions are given as left, top, width and height.
 */
#include "main_window/description.h"

#include "main_window/controls.h"
#include "main_window/tray.h"

#include <string>

namespace zorvane::main_window {

namespace {

using core::InputRule;
using ui::ControlDefinition;
using ui::ControlKind;

// Sets only kind, name, geometry and initial text; every other field keeps ControlDefinition's
// default.
ControlDefinition make_control(ControlKind kind, Text name, int left, int top, int width,
                               int height, Text text = {}) {
    ControlDefinition definition;
    definition.kind = kind;
    definition.name = std::move(name);
    definition.left = left;
    definition.top = top;
    definition.width = width;
    definition.height = height;
    definition.text = std::move(text);
    return definition;
}

// An edit box is a plain control plus the input rule that limits what may be typed into it.
ControlDefinition edit_box(Text name, int left, int top, int width, int height, InputRule rule,
                           Text text = {}) {
    ControlDefinition definition = make_control(ControlKind::edit_box, std::move(name), left, top,
                                                width, height, std::move(text));
    definition.input_rule = rule;
    return definition;
}

// The headings sit at top 8 and are 16 high, above the first slot row at 32. Each left edge lines
// up with its column, for example 176 over the name labels and 360 over the profit labels.
void add_headings(std::vector<ControlDefinition>& controls) {
    struct Heading {
        const char* name;
        int left;
        int width;
        const char* caption;
    };
    static constexpr Heading headings[] = {
        {"标签2", 24, 32, "代码"},    {"标签88", 64, 56, "持股数量"},
        {"标签99", 120, 32, "成本"},  {"标签388", 176, 56, "股票名称"},
        {"标签488", 248, 32, "现价"}, {"标签588", 296, 48, "当前涨跌幅"},
        {"标签788", 360, 32, "收益"},
    };
    for (const Heading& heading : headings) {
        controls.push_back(make_control(ControlKind::label, heading.name, heading.left, 8,
                                        heading.width, 16, heading.caption));
    }
}

void add_slot(std::vector<ControlDefinition>& controls, int slot) {
    const SlotControls& names = slot_controls()[static_cast<std::size_t>(slot - 1)];
    // Rows are 32 apart and start at one row down: slot 1 at 32 and slot 8 at 256. The 24-high
    // boxes leave an 8 gap, and the lower area starts at 288, the row after slot 8.
    const int top = 32 * slot;
    // Each box gets the rule for its field: a stock code, a share count or a cost price.
    controls.push_back(edit_box(names.code_box, 16, top, 45, 24, InputRule::stock_code));
    controls.push_back(edit_box(names.shares_box, 64, top, 40, 24, InputRule::share_count));
    controls.push_back(edit_box(names.cost_box, 112, top, 40, 24, InputRule::cost_price));
    // The name label of slot 2 is narrower than the others.
    const int name_width = slot == 2 ? 48 : 56;
    controls.push_back(
        make_control(ControlKind::label, names.name_label, 176, top, name_width, 16, "股票名称"));
    controls.push_back(
        make_control(ControlKind::label, names.price_label, 248, top, 35, 16, "现价"));
    controls.push_back(
        make_control(ControlKind::label, names.change_label, 296, top, 48, 16, "当前涨跌幅"));
    controls.push_back(
        make_control(ControlKind::label, names.profit_label, 360, top, 72, 16, "收益"));
}

// The three index lines fill the left column from 16 to 256. The page controls take the column at
// 272, and the read, save and floating-window controls take the column at 344.
void add_lower_area(std::vector<ControlDefinition>& controls) {
    namespace name = control;
    const auto& index_lines = index_line_controls();
    controls.push_back(make_control(ControlKind::label, index_lines[0].label, 16, 288, 240, 16));
    controls.push_back(make_control(ControlKind::label, index_lines[1].label, 16, 312, 240, 24));
    controls.push_back(make_control(ControlKind::label, index_lines[2].label, 16, 344, 240, 24));
    controls.push_back(make_control(ControlKind::button, Text(name::previous_page_button), 272, 288,
                                    64, 24, "上一页"));
    controls.push_back(make_control(ControlKind::label, "标签5", 272, 320, 16, 16, "第"));
    // The initial "1" is the page that main_window_created loads; it asserts this text.
    controls.push_back(
        edit_box(Text(name::page_number_box), 288, 320, 32, 16, InputRule::any, "1"));
    controls.push_back(make_control(ControlKind::label, "标签6", 320, 320, 16, 16, "页"));
    controls.push_back(make_control(ControlKind::button, Text(name::next_page_button), 272, 336, 64,
                                    24, "下一页"));
    controls.push_back(
        make_control(ControlKind::button, Text(name::read_button), 344, 288, 80, 24, "读取数据"));
    controls.push_back(
        make_control(ControlKind::button, Text(name::save_button), 344, 320, 80, 24, "保存数据"));
    controls.push_back(make_control(ControlKind::check_box, Text(name::floating_box), 344, 344, 80,
                                    24, "启用悬浮窗"));
}

void add_timers(std::vector<ControlDefinition>& controls) {
    for (const Text& name : timers()) {
        // Timers have no size or position, and each fires once a second, 时钟12 to 时钟14 included,
        // though no handler is bound to them.
        ControlDefinition timer = make_control(ControlKind::timer, name, 0, 0, 0, 0);
        timer.interval_ms = 1000;
        controls.push_back(std::move(timer));
    }
}

// The hidden menu and its items, row by row from the tray menu's table.
void add_tray_menu(std::vector<ControlDefinition>& controls) {
    const Text menu_name(tray_menu_name);
    // The menu's name doubles as its text, and it starts hidden.
    ControlDefinition menu = make_control(ControlKind::menu, menu_name, 0, 0, 0, 0, menu_name);
    menu.visible = false;
    controls.push_back(std::move(menu));
    for (const TrayMenuItem& item : tray_menu_items()) {
        ControlDefinition menu_item =
            make_control(ControlKind::menu_item, Text(item.name), 0, 0, 0, 0, Text(item.caption));
        // Each item is tied to its menu by the menu's name, not by its position in the list.
        menu_item.menu = menu_name;
        controls.push_back(std::move(menu_item));
    }
}

} // namespace

ui::WindowDefinition description() {
    ui::WindowDefinition window;
    window.id = window_id;
    window.title = "Zorvane";
    // Stored at 50, 50, but created centred on the primary screen.
    window.left = 50;
    window.top = 50;
    // The widest row ends at the profit label, 360 + 72 = 432, just inside the width of 435.
    window.width = 435;
    window.height = 417;
    window.centred_at_creation = true;
    window.border = ui::Border::fixed;
    window.system_menu = true;
    window.minimise_box = true;
    window.maximize_box = false;
    window.in_taskbar = true;
    window.always_on_top = false;
    window.esc_closes = true;
    window.visible = true;

    // Controls are appended in this order, so the headings come first in window.controls and the
    // tray menu last.
    add_headings(window.controls);
    for (int slot = 1; slot <= slot_count; ++slot) {
        add_slot(window.controls, slot);
    }
    add_lower_area(window.controls);
    add_timers(window.controls);
    add_tray_menu(window.controls);
    return window;
}

} // namespace zorvane::main_window
