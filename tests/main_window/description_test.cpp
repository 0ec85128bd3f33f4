/*
 * Compares the main window's description, as MainScreen's simulated screen holds it, with a
 * hand-written table. The checks cover the window flags and centring, each control's place, size,
 * text and input rule, the timers and tray menu, label widths, overlaps, the Tab order and edit
 * filtering. expected_controls builds the table from a fixed part and eight generated slot rows.
 * Each test starts from a fresh MainScreen, so nothing typed in one test carries into another.
 */
#include "main_window/controls.h"
#include "main_window/description.h"
#include "support/main_screen.h"
#include "ui/label_space.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zorvane::main_window {
namespace {

using core::InputRule;
using test::MainScreen;
using ui::ControlKind;

// One row of the table; rule defaults to InputRule::any, so only the slot boxes need to name a
// rule.
struct Expected {
    std::string name;
    ControlKind kind;
    int left;
    int top;
    int width;
    int height;
    std::string text;
    InputRule rule = InputRule::any;
};

// Every visible control of the main window with its place, size and initial text.
std::vector<Expected> expected_controls() {
    // The fixed part: the column headings at top 8, then the page, file and floating-window
    // controls from top 288 down.
    std::vector<Expected> controls = {
        {"标签2", ControlKind::label, 24, 8, 32, 16, "代码"},
        {"标签88", ControlKind::label, 64, 8, 56, 16, "持股数量"},
        {"标签99", ControlKind::label, 120, 8, 32, 16, "成本"},
        {"标签388", ControlKind::label, 176, 8, 56, 16, "股票名称"},
        {"标签488", ControlKind::label, 248, 8, 32, 16, "现价"},
        {"标签588", ControlKind::label, 296, 8, 48, 16, "当前涨跌幅"},
        {"标签788", ControlKind::label, 360, 8, 32, 16, "收益"},
        {"标签1", ControlKind::label, 16, 288, 240, 16, ""},
        {"标签3", ControlKind::label, 16, 312, 240, 24, ""},
        {"标签4", ControlKind::label, 16, 344, 240, 24, ""},
        {"上一页", ControlKind::button, 272, 288, 64, 24, "上一页"},
        {"标签5", ControlKind::label, 272, 320, 16, 16, "第"},
        {"编辑框1", ControlKind::edit_box, 288, 320, 32, 16, "1", InputRule::any},
        {"标签6", ControlKind::label, 320, 320, 16, 16, "页"},
        {"下一页", ControlKind::button, 272, 336, 64, 24, "下一页"},
        {"读取", ControlKind::button, 344, 288, 80, 24, "读取数据"},
        {"保存", ControlKind::button, 344, 320, 80, 24, "保存数据"},
        {"启用悬浮窗", ControlKind::check_box, 344, 344, 80, 24, "启用悬浮窗"},
    };
    // One row per slot, 32 pixels apart: slot 1 sits at top 32 and slot 8 at 256, whose 24-pixel
    // boxes end at 280, clear of the controls at 288.
    for (int n = 1; n <= 8; ++n) {
        const std::string digit = std::to_string(n);
        const int top = 32 * n;
        controls.push_back(
            {"代码" + digit, ControlKind::edit_box, 16, top, 45, 24, "", InputRule::stock_code});
        controls.push_back({"股票数量" + digit, ControlKind::edit_box, 64, top, 40, 24, "",
                            InputRule::share_count});
        controls.push_back(
            {"成本" + digit, ControlKind::edit_box, 112, top, 40, 24, "", InputRule::cost_price});
        // Slot 2's name label alone is 48 wide; the other seven are 56.
        controls.push_back(
            {"股票" + digit, ControlKind::label, 176, top, n == 2 ? 48 : 56, 16, "股票名称"});
        controls.push_back({"现价" + digit, ControlKind::label, 248, top, 35, 16, "现价"});
        controls.push_back({"涨跌" + digit, ControlKind::label, 296, top, 48, 16, "当前涨跌幅"});
        controls.push_back({"收益" + digit, ControlKind::label, 360, top, 72, 16, "收益"});
    }
    return controls;
}

TEST(MainWindowDescription, ComesOutOnTheScreenAsDescribed) {
    MainScreen main;
    const ui::WindowDefinition* window = main.screen.window_definition(window_id);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title, "Zorvane");
    EXPECT_EQ(window->left, 50);
    EXPECT_EQ(window->top, 50);
    EXPECT_TRUE(window->centred_at_creation);
    EXPECT_EQ(window->border, ui::Border::fixed);
    EXPECT_TRUE(window->system_menu);
    EXPECT_TRUE(window->minimise_box);
    EXPECT_FALSE(window->maximise_box);
    EXPECT_TRUE(window->in_taskbar);
    EXPECT_FALSE(window->always_on_top);
    EXPECT_TRUE(window->esc_closes);
    EXPECT_EQ(window->shape, ui::Shape::rectangle);
    EXPECT_FALSE(window->drag_by_body);
    EXPECT_EQ(window->background, ui::button_face);
    EXPECT_FALSE(window->background_picture.has_value());
    EXPECT_TRUE(window->visible);

    // Created centred on the primary screen, in integer division.
    EXPECT_EQ(main.screen.window_rect(window_id),
              (ui::ScreenRect{(1920 - 435) / 2, (1080 - 417) / 2, 435, 417}));
    // Centring happens only at creation, so a new screen size needs the window discarded and
    // opened again: (1001 - 435) / 2 = 283 and (601 - 417) / 2 = 92.
    MainScreen odd_screen;
    odd_screen.screen.set_screen_size(1001, 601);
    odd_screen.screen.discard_window(window_id);
    odd_screen.screen.open_window(window_id);
    EXPECT_EQ(odd_screen.screen.window_rect(window_id), (ui::ScreenRect{283, 92, 435, 417}));
}

// Looks up each table row by name on the screen, checks its definition and then the live text the
// screen reports; every control must also keep black text, an empty font face and font height 0.
TEST(MainWindowDescription, EveryControlHasItsPlaceSizeTextAndRule) {
    MainScreen main;
    const std::vector<Expected> controls = expected_controls();
    for (const Expected& expected : controls) {
        SCOPED_TRACE(expected.name);
        const ui::ControlDefinition* control =
            main.screen.control_definition(MainScreen::ref(expected.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->kind, expected.kind);
        EXPECT_EQ(control->left, expected.left);
        EXPECT_EQ(control->top, expected.top);
        EXPECT_EQ(control->width, expected.width);
        EXPECT_EQ(control->height, expected.height);
        EXPECT_EQ(control->text, expected.text);
        EXPECT_EQ(control->input_rule, expected.rule);
        EXPECT_EQ(control->text_colour, ui::black);
        EXPECT_TRUE(control->font.face.empty());
        EXPECT_EQ(control->font.height, 0);
        EXPECT_TRUE(control->visible);
        // Labels are read through their caption and edit boxes through their text, and the check
        // box must start unticked; buttons get only the definition checks.
        switch (expected.kind) {
        case ControlKind::label:
            EXPECT_EQ(main.caption(expected.name), expected.text);
            break;
        case ControlKind::edit_box:
            EXPECT_EQ(main.text(expected.name), expected.text);
            break;
        case ControlKind::check_box:
            EXPECT_FALSE(control->ticked);
            break;
        default:
            break;
        }
    }

    // Fourteen timers, one hidden menu with two items, nothing else.
    const ui::WindowDefinition* window = main.screen.window_definition(window_id);
    ASSERT_NE(window, nullptr);
    // Seventy-four table rows (eighteen fixed plus seven per slot times eight), fourteen timers
    // and the menu with its two items; any extra control breaks this count.
    EXPECT_EQ(window->controls.size(), controls.size() + 14 + 3);
    for (int n = 1; n <= 14; ++n) {
        const std::string name = "时钟" + std::to_string(n);
        SCOPED_TRACE(name);
        const ui::ControlDefinition* timer = main.screen.control_definition(MainScreen::ref(name));
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->kind, ControlKind::timer);
        // All fourteen timers share the same 1000 ms interval.
        EXPECT_EQ(timer->interval_ms, 1000);
    }
    const ui::ControlDefinition* menu = main.screen.control_definition(MainScreen::ref("托盘"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->kind, ControlKind::menu);
    EXPECT_FALSE(menu->visible);
    for (const char* item : {"打开", "退出"}) {
        SCOPED_TRACE(item);
        const ui::ControlDefinition* entry = main.screen.control_definition(MainScreen::ref(item));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->kind, ControlKind::menu_item);
        EXPECT_EQ(entry->menu, "托盘");
        EXPECT_EQ(entry->text, item);
    }
}

// Where the labels show their texts: over the free space to their right, up
// to two pixels before the next control or the client area's edge. The
// client area of the main window's fixed frame is 429 pixels wide on
// Windows at 96 DPI.
TEST(MainWindowLabels, ShowTheirTextsInTheFreeSpaceToTheirRight) {
    // Widths come from the layout, not from the declared widths. 标签2 at 24 is followed by 标签88 at
    // 64, so 64 - 2 - 24 = 38 against its declared 32. 标签788 at 360 runs to the edge: 429 - 2 -
    // 360 = 67. 标签6 at 320 stops at 保存 at 344, giving 22.
    const ui::WindowDefinition window = description();
    std::map<std::string, int> expected = {
        {"标签2", 38},   {"标签88", 54},  {"标签99", 54},  {"标签388", 70},
        {"标签488", 46}, {"标签588", 62}, {"标签788", 67}, {"标签1", 254},
        {"标签3", 254},  {"标签4", 254},  {"标签5", 14},   {"标签6", 22},
    };
    for (int n = 1; n <= 8; ++n) {
        const std::string digit = std::to_string(n);
        // All eight slots' labels expect the same widths as the headings above them, since they
        // start at the same lefts.
        expected["股票" + digit] = 70;
        expected["现价" + digit] = 46;
        expected["涨跌" + digit] = 62;
        expected["收益" + digit] = 67;
    }
    int labels = 0;
    for (const ui::ControlDefinition& control : window.controls) {
        if (control.kind != ControlKind::label) {
            continue;
        }
        SCOPED_TRACE(control.name);
        ++labels;
        // operator[] yields 0 for a name not in the map, so a label missing from the table fails
        // here.
        EXPECT_EQ(ui::label_width(window, control, 429), expected[control.name]);
    }
    // The count catches the other direction: a table entry that has no matching label in the
    // description.
    EXPECT_EQ(labels, static_cast<int>(expected.size()));
}

// Whatever the frame leaves of the window's width, no two controls overlap
// and every label ends two pixels inside the client area.
TEST(MainWindowLabels, OverlapNothingAndStayInsideTheWindow) {
    // Only the labels change with the client width; boxes, buttons and the check box keep their
    // declared widths, and timers and the menu take no place at all.
    const ui::WindowDefinition window = description();
    for (int client_width = 400; client_width <= 435; ++client_width) {
        SCOPED_TRACE(client_width);
        struct Placed {
            const ui::ControlDefinition* control;
            int right;
        };
        std::vector<Placed> placed;
        for (const ui::ControlDefinition& control : window.controls) {
            if (control.kind == ControlKind::label) {
                const int right = control.left + ui::label_width(window, control, client_width);
                EXPECT_LE(right, client_width - ui::label_gap) << control.name;
                placed.push_back({&control, right});
            } else if (control.kind == ControlKind::edit_box ||
                       control.kind == ControlKind::button ||
                       control.kind == ControlKind::check_box) {
                placed.push_back({&control, control.left + control.width});
            }
        }
        for (std::size_t i = 0; i < placed.size(); ++i) {
            for (std::size_t j = i + 1; j < placed.size(); ++j) {
                const ui::ControlDefinition& a = *placed[i].control;
                const ui::ControlDefinition& b = *placed[j].control;
                // Rectangles are compared as half-open intervals on both axes, so a right end
                // equal to another control's left is no overlap.
                const bool overlap = a.left < placed[j].right && b.left < placed[i].right &&
                                     a.top < b.top + b.height && b.top < a.top + a.height;
                EXPECT_FALSE(overlap) << a.name << " and " << b.name;
            }
        }
    }
}

// What the user types passes through each box's rule; the normal form follows
// when the focus leaves.
// The window opens with the keyboard in 代码1, so that a code typed at once
// goes there; Tab then goes down the grid row by row, code, shares and cost,
// and on to the page controls, the two buttons and the check box.
TEST(MainWindowDescription, TheKeyboardStartsInTheFirstCodeBoxAndTabGoesRowByRow) {
    MainScreen main;
    ASSERT_TRUE(main.screen.focus());
    EXPECT_EQ(main.screen.focus()->control, "代码1");
    ASSERT_TRUE(main.screen.type_at_focus("600036"));
    EXPECT_EQ(main.text("代码1"), "600036");

    std::vector<std::string> expected;
    for (int slot = 1; slot <= slot_count; ++slot) {
        const std::string digit = std::to_string(slot);
        for (const char* column : {"代码", "股票数量", "成本"}) {
            // 代码1 is left out of the first pass because focus already sits there; it comes back
            // last, after the check box, when Tab wraps round.
            if (column != std::string("代码") || slot > 1) {
                expected.push_back(column + digit);
            }
        }
    }
    for (const char* control :
         {"上一页", "编辑框1", "下一页", "读取", "保存", "启用悬浮窗", "代码1"}) {
        expected.emplace_back(control);
    }
    std::vector<std::string> reached;
    for (std::size_t press = 0; press < expected.size(); ++press) {
        ASSERT_TRUE(main.screen.press_tab(window_id));
        // value_or turns a lost focus into an empty name, so the comparison below fails showing
        // the whole path instead of stopping at the first bad press.
        reached.push_back(main.screen.focus().value_or(ui::ControlRef{}).control);
    }
    EXPECT_EQ(reached, expected);
}

// 代码4 keeps six of seven digits and 代码8 drops letters. 股票数量 drops leading zeros and non-digits,
// blanks a zero and caps at 2147483647. 成本 rounds to four decimals (12.3456789 to 12.3457), drops
// trailing zeros and the e of 1e5. 编辑框1 keeps everything.
TEST(MainWindowDescription, EditBoxesApplyTheirInputRules) {
    struct Row {
        const char* box;
        const char* typed;
        const char* shown;
    };
    const Row rows[] = {
        {"代码1", "000001", "000001"},      {"代码8", "60a0b000", "600000"},
        {"代码4", "1234567", "123456"},     {"代码2", "-12", "-12"},
        {"股票数量3", "007", "7"},          {"股票数量5", "0", ""},
        {"股票数量7", "x100", "100"},       {"股票数量8", "99999999999", "2147483647"},
        {"成本1", "12.3456789", "12.3457"}, {"成本6", "0", ""},
        {"成本8", "9.50", "9.5"},           {"成本2", "1e5", "15"},
        {"编辑框1", "abc|", "abc|"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box);
        MainScreen main;
        // Cleared first, since 编辑框1 starts with the text 1.
        main.set_text(row.box, "");
        ASSERT_TRUE(main.screen.type_text(MainScreen::ref(row.box), row.typed));
        // Moving focus to 读取 makes the box leave focus, which applies its normal form.
        ASSERT_TRUE(main.screen.set_focus(MainScreen::ref("读取")));
        EXPECT_EQ(main.text(row.box), row.shown);
    }
}

TEST(MainWindowDescription, PastedTextIsNotFiltered) {
    MainScreen main;
    // Pasted text stays as given, even after focus leaves, unlike the typed text in the test
    // above.
    ASSERT_TRUE(main.screen.paste_text(MainScreen::ref("代码1"), "6|0"));
    ASSERT_TRUE(main.screen.set_focus(MainScreen::ref("代码2")));
    EXPECT_EQ(main.text("代码1"), "6|0");
}

} // namespace
} // namespace zorvane::main_window
