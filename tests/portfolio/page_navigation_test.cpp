/*
 * Tests how the page number box 编辑框1 drives paging. next_page and previous_page save the code,
 * share and cost boxes to a page file named by the box text as typed, then step the number, empty
 * the grid and slot captions, and load the new page's file if there is one. MainScreen holds the
 * screen, the pages and the page files the tests read back. show_holding puts a holding with its
 * captions on slot 1. clear_grid, the emptying step, is tested on its own.
 */
#include "main_window/controls.h"
#include "portfolio/page_files.h"
#include "portfolio/page_navigation.h"
#include "support/main_screen.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zorvane::portfolio {
namespace {

using test::MainScreen;

// The saved form of a page whose boxes are all empty: the same 25 separators as holding_page (1 +
// 8 + 8 + 8), with no field text between them.
const std::string empty_page = "\r\n" + std::string(25, '|');

// Every slot caption that paging clears: each of the four stems with slot numbers 1 to 8, 32
// labels in all.
std::vector<Text> slot_labels() {
    std::vector<Text> labels;
    for (const char* stem : {"股票", "现价", "涨跌", "收益"}) {
        for (int slot = 1; slot <= 8; ++slot) {
            labels.push_back(stem + std::to_string(slot));
        }
    }
    return labels;
}

// Slot 1 holds a holding with a quote on show; the labels are coloured.
void show_holding(MainScreen& main) {
    main.set_text("代码1", "600000");
    main.set_text("股票数量1", "1000");
    main.set_text("成本1", "9.5");
    main.set_caption("股票1", "A");
    main.set_caption("现价1", "10.23");
    main.set_caption("涨跌1", "7.68%");
    main.set_caption("收益1", "730");
    for (const char* label : {"股票1", "现价1", "涨跌1", "收益1"}) {
        main.set_colour(label, ui::red);
    }
    main.set_colour("收益2", ui::green);
}

// What show_holding's slot 1 saves as: the code, share count and cost, each followed by eight '|'.
// The captions "A", "10.23" and the rest never reach the file.
const std::string holding_page = "\r\n|600000" + std::string(8, '|') + "1000" +
                                 std::string(8, '|') + "9.5" + std::string(8, '|');

// Checks both halves of an emptied grid: every page field box and all 32 slot captions.
void expect_grid_empty(const MainScreen& main) {
    for (const Text& box : main_window::page_field_boxes()) {
        EXPECT_EQ(main.text(box), "") << box;
    }
    for (const Text& label : slot_labels()) {
        EXPECT_EQ(main.caption(label), "") << label;
    }
}

enum class Button { next, previous };

// Each row starts a fresh screen and checks that the page is saved under row.box exactly as typed,
// even "abc", "" or " 4". The box then shows the parsed number plus or minus one. Previous stops
// at 1, but next from -5 gives -4, so only previous is held at 1.
TEST(PageNavigation, SavesUnderTheOldNameThenShowsTheNewNumber) {
    struct Row {
        const char* box;
        Button button;
        const char* shown;
    };
    const Row rows[] = {
        {"1", Button::next, "2"},
        {"1", Button::previous, "1"},
        {"3", Button::previous, "2"},
        // Not a number: counts as 0.
        {"abc", Button::next, "1"},
        {"abc", Button::previous, "1"},
        {"", Button::next, "1"},
        {"0", Button::previous, "1"},
        {"-5", Button::previous, "1"},
        {"-5", Button::next, "-4"},
        // The number ends at the first byte that is not a digit.
        {"2.5", Button::next, "3"},
        {"07", Button::next, "8"},
        {" 4", Button::previous, "3"},
        // The sum is computed in double precision, so the page goes past 32 bits.
        {"2147483647", Button::next, "2147483648"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.box) + (row.button == Button::next ? " next" : " previous"));
        MainScreen main;
        main.set_text("编辑框1", row.box);
        show_holding(main);
        if (row.button == Button::next) {
            next_page(main.screen, main.pages);
        } else {
            previous_page(main.screen, main.pages);
        }
        EXPECT_EQ(main.page_file(row.box), holding_page);
        EXPECT_EQ(main.text("编辑框1"), row.shown);
    }
}

// Page 2 has a file, so after next its boxes replace slot 1's and the captions are emptied. Going
// back shows page 1 as it was saved on leaving, and page 2's file is written back unchanged.
TEST(PageNavigation, EmptiesTheGridAndLoadsTheNewPage) {
    MainScreen main;
    std::string page_two = "\r\n|000002" + std::string(8, '|') + "300" + std::string(8, '|') +
                           "4.5" + std::string(8, '|');
    main.write_page_file("2", page_two);
    show_holding(main);

    next_page(main.screen, main.pages);
    EXPECT_EQ(main.text("代码1"), "000002");
    EXPECT_EQ(main.text("股票数量1"), "300");
    EXPECT_EQ(main.text("成本1"), "4.5");
    for (const Text& label : slot_labels()) {
        EXPECT_EQ(main.caption(label), "") << label;
    }
    // Colours stay until the next refresh sets new ones.
    EXPECT_EQ(main.colour("股票1"), ui::red);
    EXPECT_EQ(main.colour("收益2"), ui::green);

    previous_page(main.screen, main.pages);
    EXPECT_EQ(main.text("编辑框1"), "1");
    EXPECT_EQ(main.text("代码1"), "600000");
    EXPECT_EQ(main.page_file("2"), page_two);
}

// With no file for page 2 the grid is just emptied and nothing is written on arrival. Leaving then
// saves the empty grid as empty_page.
TEST(PageNavigation, APageWithoutAFileShowsAnEmptyGridAndGetsOneOnLeaving) {
    MainScreen main;
    show_holding(main);
    next_page(main.screen, main.pages);
    expect_grid_empty(main);
    EXPECT_FALSE(main.page_exists("2"));

    next_page(main.screen, main.pages);
    EXPECT_EQ(main.page_file("2"), empty_page);
    EXPECT_EQ(main.text("编辑框1"), "3");
}

// Previous on page 1 still saves and reloads: the boxes come back from the file, while the
// captions, which the file does not carry, stay empty.
TEST(PageNavigation, PreviousOnPageOneReloadsItWithLabelsEmpty) {
    MainScreen main;
    show_holding(main);
    previous_page(main.screen, main.pages);
    EXPECT_EQ(main.text("编辑框1"), "1");
    EXPECT_EQ(main.text("代码1"), "600000");
    EXPECT_EQ(main.text("股票数量1"), "1000");
    EXPECT_EQ(main.text("成本1"), "9.5");
    EXPECT_EQ(main.caption("股票1"), "");
    EXPECT_EQ(main.caption("收益1"), "");
}

// Leaving a page that could not be saved would lose what the user typed on
// it: the page stays, grid and labels as they were, and the box says why.
TEST(PageNavigation, APageThatCannotBeSavedIsNotLeft) {
    // Both buttons must fail alike. The screen is built with false as its second argument, and the
    // page folder is checked afterwards to be still absent. The queued ok answers the single
    // message box, and no fault may be recorded.
    for (const Button button : {Button::next, Button::previous}) {
        SCOPED_TRACE(button == Button::next ? "next" : "previous");
        MainScreen main(main_window::description(), false);
        main.set_text("编辑框1", "3");
        show_holding(main);
        main.screen.answer_next_message(ui::MessageAnswer::ok);
        if (button == Button::next) {
            next_page(main.screen, main.pages);
        } else {
            previous_page(main.screen, main.pages);
        }
        ASSERT_EQ(main.screen.messages().size(), 1u);
        EXPECT_EQ(main.screen.messages()[0].text, "保存失败！");
        EXPECT_EQ(main.screen.messages()[0].caption, "提示！");
        EXPECT_EQ(main.text("编辑框1"), "3");
        EXPECT_EQ(main.text("代码1"), "600000");
        EXPECT_EQ(main.text("成本1"), "9.5");
        EXPECT_EQ(main.caption("收益1"), "730");
        EXPECT_FALSE(std::filesystem::exists(main.page_folder()));
        EXPECT_TRUE(main.screen.faults().empty());
    }
}

// Only the page field boxes and the 32 slot captions are emptied. Slot colours, other labels such
// as 标签1 and 标签388, and the page number box 编辑框1 keep what they had.
TEST(ClearGrid, EmptiesBoxesAndSlotLabelsOnly) {
    MainScreen main;
    for (const Text& box : main_window::page_field_boxes()) {
        main.set_text(box, "1");
    }
    for (const Text& label : slot_labels()) {
        main.set_caption(label, "x");
        main.set_colour(label, ui::green);
    }
    main.set_caption("标签1", "A:3000.12   12.34    0.41%");
    main.set_text("编辑框1", "5");

    clear_grid(main.screen);
    expect_grid_empty(main);
    for (const Text& label : slot_labels()) {
        EXPECT_EQ(main.colour(label), ui::green) << label;
    }
    EXPECT_EQ(main.caption("标签1"), "A:3000.12   12.34    0.41%");
    EXPECT_EQ(main.caption("标签388"), "股票名称");
    EXPECT_EQ(main.text("编辑框1"), "5");
}

} // namespace
} // namespace zorvane::portfolio
