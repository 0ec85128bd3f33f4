// The free space of labels, as a function of the window's definition alone.

#include "ui/label_space.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zorvane::ui {
namespace {

// Builds a control at the given place and size; every other field keeps ControlDefinition's
// defaults, so each row differs from the plain label only where it sets something.
ControlDefinition control(ControlKind kind, const char* name, int left, int top, int width,
                          int height) {
    ControlDefinition definition;
    definition.kind = kind;
    definition.name = name;
    definition.left = left;
    definition.top = top;
    definition.width = width;
    definition.height = height;
    return definition;
}

// The label under test is "value" at (100, 40), 50 x 16, in a client area
// 300 pixels wide; each row adds controls around it or changes it.
TEST(LabelWidth, ReachesTwoPixelsBeforeTheNextControlOnItsRowsOrTheWindowsEdge) {
    // One case: its name, the controls placed beside the label, a change made to the label itself,
    // and the width label_width must return.
    struct Row {
        const char* name;
        std::vector<ControlDefinition> others;
        void (*change)(ControlDefinition&);
        int width;
    };
    const auto keep = [](ControlDefinition&) {};
    // The label spans columns 100 to 150 and rows 40 to 55, so a control counts only if its rows
    // meet those; a button at top 30, 24 high, reaches row 53 and cuts the label to 170 - 2 - 100
    // = 68, one at top 56 misses it, leaving 198, and one starting at 101 would give -1, held at
    // 1.
    const Row rows[] = {
        {"alone: to the client's edge", {}, keep, 300 - 2 - 100},
        {"a label further on its row",
         {control(ControlKind::label, "x", 200, 40, 30, 16)},
         keep,
         98},
        {"an edit box", {control(ControlKind::edit_box, "x", 180, 36, 40, 24)}, keep, 78},
        {"a button", {control(ControlKind::button, "x", 170, 30, 40, 24)}, keep, 68},
        {"a check box", {control(ControlKind::check_box, "x", 160, 50, 40, 24)}, keep, 58},
        {"the nearest of several",
         {control(ControlKind::label, "far", 250, 40, 20, 16),
          control(ControlKind::label, "near", 190, 40, 20, 16)},
         keep,
         88},
        {"a control sharing only its last row",
         {control(ControlKind::button, "x", 200, 55, 40, 24)},
         keep,
         98},
        {"a control just below", {control(ControlKind::button, "x", 200, 56, 40, 24)}, keep, 198},
        {"a control just above", {control(ControlKind::button, "x", 200, 16, 40, 24)}, keep, 198},
        {"a control on its left", {control(ControlKind::edit_box, "x", 20, 40, 60, 24)}, keep, 198},
        {"timers and menus take no room",
         {control(ControlKind::timer, "t", 160, 40, 0, 0),
          control(ControlKind::menu, "m", 160, 40, 10, 10),
          control(ControlKind::menu_item, "i", 160, 40, 10, 10)},
         keep,
         198},
        {"a control right at its end: two pixels narrower",
         {control(ControlKind::label, "x", 150, 40, 20, 16)},
         keep,
         48},
        {"a control inside it: at least one pixel",
         {control(ControlKind::label, "x", 101, 40, 20, 16)},
         keep,
         1},
        {"centred: as defined",
         {control(ControlKind::label, "x", 200, 40, 30, 16)},
         [](ControlDefinition& label) { label.horizontal_align = HorizontalAlign::centre; },
         50},
        {"right-aligned: as defined",
         {},
         [](ControlDefinition& label) { label.horizontal_align = HorizontalAlign::right; },
         50},
        {"word-wrapped: as defined",
         {},
         [](ControlDefinition& label) { label.word_wrap = true; },
         50},
        {"not a label: as defined",
         {},
         [](ControlDefinition& label) { label.kind = ControlKind::edit_box; },
         50},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WindowDefinition window;
        window.controls = row.others;
        // The label goes in last, after the other controls, so back() names it both for the change
        // and for the call.
        window.controls.push_back(control(ControlKind::label, "value", 100, 40, 50, 16));
        // The change is made on the copy inside the window, so label_width sees the same
        // definition it is asked about.
        row.change(window.controls.back());
        // 300 is the client area's width, the right edge a lone label reaches.
        EXPECT_EQ(label_width(window, window.controls.back(), 300), row.width);
    }
}

TEST(FittingFontHeight, IsTheLargestHeightAtWhichTheTextFits) {
    // Ten characters half as wide as they are high.
    const TextMeasure ten_characters = [](int height) { return 10 * height / 2; };
    // The height asked for, the width available, and the height fitting_font_height must return.
    struct Row {
        int height;
        int width;
        int fitting;
    };
    // With width five times height, 12 in 59 gives 60 at 12, too wide, and 55 at 11, so 11; 12 in
    // 40 fits at exactly 8; 16 in 1 fits at no height, and 1 comes back.
    const Row rows[] = {
        {12, 60, 12},             // just fits
        {12, 80, 12},             // room to spare: never larger
        {12, 59, 11},             // one pixel short
        {12, 40, 8},  {16, 1, 1}, // nothing fits: the smallest
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.height) + " in " + std::to_string(row.width));
        EXPECT_EQ(fitting_font_height(row.height, row.width, ten_characters), row.fitting);
    }
}

} // namespace
} // namespace zorvane::ui
