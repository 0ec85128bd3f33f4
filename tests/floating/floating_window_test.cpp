/*
 * Tests FloatingWindow on a simulated screen: its window and label definitions, where it opens,
 * and the turn its three-second timer drives. A turn shows the page item rotation_index names,
 * items 2 to 9 being slots 1 to 8 of page file 1, and the item after 9 is 2 again. Each turn reads
 * the file afresh. For a code field it asks the scripted quote service for that code, even an
 * empty one, and shows the reply's name and percent change if the reply has enough fields.
 * Otherwise the labels keep the last holding. Two tests run a turn in a child process whose growth
 * is capped, to show that page file 1 is read only as far as its codes.
 */
#include "core/local_file_system.h"
#include "floating/floating_window.h"
#include "support/memory_headroom.h"
#include "support/scripted_quote_client.h"
#include "support/temporary_program_directory.h"
#include "ui/simulated/simulated_window_layer.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zorvane::floating {
namespace {

using ui::ControlRef;
using ui::Property;

// A ControlRef with an empty name stands for the window's body itself, the target of right-clicks
// outside both labels.
const ControlRef name_label{window_id, "股票名"};
const ControlRef change_label{window_id, "涨跌"};
const ControlRef body{window_id, {}};

// The same 3000 ms the timer control must declare, so each advance by turn_ms brings exactly one
// turn.
constexpr std::int64_t turn_ms = 3000;

// The floating window alone on a simulated screen, with page file 1 in a
// temporary program directory and a quote service that answers per symbol.
class FloatingWindowTest : public testing::Test {
protected:
    // The screen width is a parameter for the placement test; the height is always 1080. The
    // window is defined here so that every test can open it by id.
    explicit FloatingWindowTest(int screen_width = 1920)
        : layer_(screen_width, 1080) {
        layer_.define_window(floating_.definition());
    }

    void open() { ASSERT_TRUE(layer_.open_window(window_id)); }
    std::string text(const ControlRef& label) const {
        return ui::text_property(layer_, label, Property::label_text);
    }
    std::int64_t colour(const ControlRef& label) const {
        return ui::number_property(layer_, label, Property::label_colour);
    }
    // Opens the window and lets a turn pass in a child process that may grow
    // by 8 MiB at most; "ok" when it shows slot 1's holding from items 1 to 9.
    std::string turns_within_8_mib() {
        client_.answer_quote("sh600000", "浦发银行,10.00,0.10,1.00,5,6");
        return test::run_within_headroom(std::size_t{8} << 20, [this] {
            open();
            layer_.advance(turn_ms);
            return text(name_label) == "浦发银行" && floating_.page_items().size() == 9U;
        });
    }
    // Symbols asked for, in order ("sh600000"; "sz" for an empty code).
    std::vector<std::string> requested_symbols() const {
        std::vector<std::string> symbols;
        for (const std::string& path : client_.requested_paths()) {
            // Every request path starts with "/list=s_", so what remains is the exchange prefix
            // and the code. An empty code leaves only "sz".
            symbols.push_back(path.substr(std::string("/list=s_").size()));
        }
        return symbols;
    }

    // Members are built in this order: each one after those it takes, ending with the window,
    // which needs the layer, the files and the quotes.
    test::TemporaryProgramDirectory folder_;
    core::LocalFileSystem files_{folder_.directory()};
    test::ScriptedQuoteClient client_;
    quotes::QuoteService quotes_{client_, "quotes.test"};
    ui::SimulatedWindowLayer layer_;
    FloatingWindow floating_{layer_, files_, quotes_};
};

TEST_F(FloatingWindowTest, IsTheSmallRoundWindowOnTopWithItsLabelsTimerAndMenu) {
    open();
    const ui::WindowDefinition* window = layer_.window_definition(window_id);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title, "");
    EXPECT_EQ(window->border, ui::Border::none);
    EXPECT_FALSE(window->in_taskbar);
    EXPECT_TRUE(window->always_on_top);
    EXPECT_EQ(window->shape, ui::Shape::ellipse);
    EXPECT_TRUE(window->drag_by_body);
    ASSERT_TRUE(window->background_picture.has_value());
    EXPECT_EQ(window->background_picture->asset, "floating_background");
    EXPECT_EQ(window->background_picture->fit, ui::PictureFit::stretched);
    // The always-on-top window must stand first in the layer's z-order.
    EXPECT_EQ(layer_.z_order().front(), window_id);

    struct Label {
        const char* name;
        int top;
        const char* face;
        int height;
    };
    // Both labels sit at left 16 and measure 80 by 24; they differ only in top, font face and
    // height, and the change label's face is empty.
    for (const Label& row : {Label{"股票名", 24, "黑体", 16}, Label{"涨跌", 56, "", 19}}) {
        SCOPED_TRACE(row.top);
        const ui::ControlDefinition* label = layer_.control_definition({window_id, row.name});
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->kind, ui::ControlKind::label);
        EXPECT_EQ((std::vector<int>{label->left, label->top, label->width, label->height}),
                  (std::vector<int>{16, row.top, 80, 24}));
        EXPECT_EQ(label->font.face, row.face);
        EXPECT_EQ(label->font.height, row.height);
        EXPECT_EQ(label->font.weight, 400);
        EXPECT_EQ(label->font.charset, ui::gb2312_charset);
        EXPECT_EQ(label->horizontal_align, ui::HorizontalAlign::left);
        EXPECT_EQ(label->vertical_align, ui::VerticalAlign::centre);
        EXPECT_FALSE(label->word_wrap);
        ASSERT_TRUE(label->picture.has_value());
        EXPECT_EQ(label->picture->asset, "label_strip");
        EXPECT_EQ(label->picture->fit, ui::PictureFit::tiled);
    }

    const ui::ControlDefinition* timer = layer_.control_definition({window_id, "时钟1"});
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval_ms, 3000);

    // The menu forms no menu bar; a right-click on the body or either label
    // pops up its three items.
    layer_.set_cursor(1800, 140);
    for (const ControlRef& target : {body, name_label, change_label}) {
        layer_.dismiss_next_menu();
        ASSERT_TRUE(layer_.right_button(target));
    }
    ASSERT_EQ(layer_.menus().size(), 3U);
    for (const ui::MenuRecord& menu : layer_.menus()) {
        EXPECT_EQ(menu.menu, "右键菜单");
        EXPECT_EQ(menu.mode, ui::MenuMode::window);
        EXPECT_EQ(menu.items, (std::vector<std::string>{"打开主程序", "关闭悬浮窗", "退出程序"}));
    }
    EXPECT_TRUE(layer_.faults().empty());
}

class FloatingWindowPlaceTest : public FloatingWindowTest, public testing::WithParamInterface<int> {
protected:
    FloatingWindowPlaceTest()
        : FloatingWindowTest(GetParam()) {}
};

// The window opens at width - 150 from the left, 100 from the top, 100 by 100: 1920 gives 1770.
TEST_P(FloatingWindowPlaceTest, OpensNearTheTopRightCornerOfTheScreen) {
    open();
    const auto rect = layer_.window_rect(window_id);
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(*rect, (ui::ScreenRect{GetParam() - 150, 100, 100, 100}));
}

// 1770 and 874 are the left edges on these screens.
INSTANTIATE_TEST_SUITE_P(ScreenWidths, FloatingWindowPlaceTest, testing::Values(1920, 1024));

// These rows show a code starting with 6 going to sh, while 000001 and the empty code go to sz. An
// empty code field still costs one request per turn, and its fieldless reply keeps the previous
// holding.
TEST_F(FloatingWindowTest, RotatesThroughTheCodesOfPageOneAndKeepsTheLastHoldingForEmptySlots) {
    folder_.write_page("1", {"600000", "", "000001"});
    client_.answer_quote("sh600000", "浦发银行,10.00,0.10,1.00,5,6");
    client_.answer_quote("sz000001", "平安银行,9.00,-0.09,-1.00,5,6");

    struct Turn {
        int item;
        const char* name;
        const char* change;
    };
    // Slots 2 and 4 to 8 are empty: their requests give no fields.
    const Turn turns[] = {
        {2, "浦发银行", "1.00%"},  {3, "浦发银行", "1.00%"},  {4, "平安银行", "-1.00%"},
        {5, "平安银行", "-1.00%"}, {6, "平安银行", "-1.00%"}, {7, "平安银行", "-1.00%"},
        {8, "平安银行", "-1.00%"}, {9, "平安银行", "-1.00%"}, {2, "浦发银行", "1.00%"},
    };
    open();
    for (std::size_t turn = 0; turn < std::size(turns); ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn + 1));
        if (turn > 0) {
            layer_.advance(turn_ms);
        }
        EXPECT_EQ(floating_.rotation_index(), turns[turn].item);
        EXPECT_EQ(text(name_label), turns[turn].name);
        EXPECT_EQ(text(change_label), turns[turn].change);
        EXPECT_EQ(client_.requested_paths().size(), turn + 1) << "one request per turn";
    }
    EXPECT_EQ(requested_symbols(), (std::vector<std::string>{"sh600000", "sz", "sz000001", "sz",
                                                             "sz", "sz", "sz", "sz", "sh600000"}));
}

// The first turn comes at creation, and the next only once a full 3000 ms has passed: 2999 ms
// later there is still one request.
TEST_F(FloatingWindowTest, ATurnComesEveryThreeSecondsFromTheWindowsCreation) {
    folder_.write_page("1", {"600000"});
    open();
    EXPECT_EQ(client_.requested_paths().size(), 1U) << "one request at creation";
    layer_.advance(turn_ms - 1);
    EXPECT_EQ(client_.requested_paths().size(), 1U);
    layer_.advance(1);
    EXPECT_EQ(client_.requested_paths().size(), 2U);
}

// Open plus seven advances is eight turns, ending on slot 8. Closing through the menu's second
// item destroys the window and its timer, and reopening starts again at slot 1 rather than
// wrapping on from slot 8.
TEST_F(FloatingWindowTest, ReopenedAfterShowingSlotEightItStartsAgainAtSlotOne) {
    folder_.write_page(
        "1", {"600001", "600002", "600003", "600004", "600005", "600006", "600007", "600008"});
    for (int slot = 1; slot <= 8; ++slot) {
        client_.answer_quote("sh60000" + std::to_string(slot),
                             "slot" + std::to_string(slot) + ",1,0,0.5,1,1");
    }
    open();
    layer_.advance(7 * turn_ms);
    ASSERT_EQ(text(name_label), "slot8");

    layer_.choose_next_menu_item("关闭悬浮窗");
    ASSERT_TRUE(layer_.right_button(name_label));
    EXPECT_FALSE(layer_.window_exists(window_id));
    // Its timer went with it.
    layer_.advance(10 * turn_ms);
    EXPECT_EQ(client_.requested_paths().size(), 8U);

    open();
    EXPECT_EQ(text(name_label), "slot1");
    EXPECT_EQ(text(change_label), "0.5%");
    EXPECT_EQ(floating_.rotation_index(), 2);
    layer_.advance(turn_ms);
    EXPECT_EQ(text(name_label), "slot2");
    EXPECT_TRUE(layer_.faults().empty());
}

// The percent, the reply's fourth field, is shown with "%" and read as a number. Only values below
// -1e-7 colour both labels green; everything else, text that is no number included, gives red.
// Eight advances bring the rotation back to slot 1 for each row.
TEST_F(FloatingWindowTest, ShowsUpAndFlatInRedAndOnlyAFallBeyondTheThresholdInGreen) {
    struct Case {
        const char* percent;
        std::int64_t colour;
    };
    // -0.00000001 lies above -1e-7 and counts as flat; text that is no number reads as 0.
    const Case cases[] = {{"0.00", ui::red}, {"-0.01", ui::green}, {"-0.00000001", ui::red},
                          {"1.25", ui::red}, {"abc", ui::red},     {"-0.0000002", ui::green}};
    folder_.write_page("1", {"600000"});
    open();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.percent);
        client_.answer_quote("sh600000",
                             std::string("浦发银行,10.00,0.00,") + row.percent + ",1,1");
        // Slots 2 to 8 are empty, so the turn after slot 8 comes back to slot 1.
        layer_.advance(8 * turn_ms);
        EXPECT_EQ(text(change_label), std::string(row.percent) + "%");
        EXPECT_EQ(colour(name_label), row.colour);
        EXPECT_EQ(colour(change_label), row.colour);
    }
}

// With no page file 1 there is no code, so no request is sent. The labels stay empty and black,
// yet rotation_index still cycles, coming back to 2 after nine turns.
TEST_F(FloatingWindowTest, WithoutPageFileOneItAsksForNothingAndStaysEmpty) {
    open();
    layer_.advance(8 * turn_ms);
    EXPECT_TRUE(client_.requested_paths().empty());
    EXPECT_EQ(text(name_label), "");
    EXPECT_EQ(text(change_label), "");
    EXPECT_EQ(colour(name_label), ui::black);
    EXPECT_TRUE(floating_.page_items().empty());
    EXPECT_EQ(floating_.rotation_index(), 2) << "the rotation goes on all the same";
}

// Here the page file itself ends after two items, so later items are missing rather than empty,
// and unlike an empty code field they send no request.
TEST_F(FloatingWindowTest, AShortPageFileOrAShortReplyLeavesTheLabelsAsTheyAre) {
    // Two items only: the line break and one code. The turns for items 3 to 9
    // find no code and ask for nothing.
    folder_.write_raw("1", "\r\n|600000|");
    client_.answer_quote("sh600000", "浦发银行,10.00,0.10,1.00,5,6");
    open();
    ASSERT_EQ(text(name_label), "浦发银行");
    layer_.advance(turn_ms);
    EXPECT_EQ(floating_.rotation_index(), 3);
    EXPECT_EQ(client_.requested_paths().size(), 1U);
    EXPECT_EQ(text(name_label), "浦发银行");

    // Replies of one to three fields keep the previous holding on show.
    for (const char* payload : {"短", "短,1", "短,1,-2"}) {
        SCOPED_TRACE(payload);
        client_.answer_quote("sh600000", payload);
        layer_.advance(8 * turn_ms);
        EXPECT_EQ(text(name_label), "浦发银行");
        EXPECT_EQ(text(change_label), "1.00%");
        EXPECT_EQ(colour(change_label), ui::red);
    }
    EXPECT_TRUE(layer_.faults().empty());
}

// A second FloatingWindow that has never turned has no holding to show, so show_holding sends no
// request.
TEST_F(FloatingWindowTest, ShowingAHoldingBeforeTheFirstTurnDoesNothing) {
    folder_.write_page("1", {"600000"});
    ASSERT_TRUE(layer_.open_window(window_id));
    FloatingWindow fresh(layer_, files_, quotes_);
    const std::size_t asked = client_.requested_paths().size();
    fresh.show_holding();
    EXPECT_EQ(client_.requested_paths().size(), asked);
}

// After the rewrite, eight more turns bring the rotation back to slot 1, which must now show the
// new code's holding.
TEST_F(FloatingWindowTest, ReadsPageFileOneAfreshOnEveryTurn) {
    folder_.write_page("1", {"600000"});
    client_.answer_quote("sh600000", "浦发银行,10.00,0.10,1.00,5,6");
    client_.answer_quote("sz000001", "平安银行,9.00,-0.09,-1.00,5,6");
    open();
    ASSERT_EQ(text(name_label), "浦发银行");
    folder_.write_page("1", {"000001"});
    layer_.advance(8 * turn_ms);
    EXPECT_EQ(text(name_label), "平安银行");
    EXPECT_EQ(floating_.page_items().size(), 9U);
}

// Page file 1 read every turn costs what its fields hold, not what the file
// does: a page followed by 32 MiB of bars turns within 8 MiB.
TEST_F(FloatingWindowTest, ReadsNoFurtherThanPageOneReachesHoweverLargeTheFile) {
    // The test is skipped where the child process's growth cannot be capped.
    if (!test::memory_headroom_works()) {
        GTEST_SKIP() << test::memory_headroom_unavailable();
    }
    test::write_large_file(folder_.page_file("1"), test::page_file_bytes({"600000"}), "|",
                           std::size_t{32} << 20, "");
    EXPECT_EQ(turns_within_8_mib(), "ok");
}

// It shows codes only, so it reads page file 1 no further than the last code:
// shares and costs of 32 MiB cost it nothing.
TEST_F(FloatingWindowTest, ReadsPageOneNoFurtherThanItsCodes) {
    if (!test::memory_headroom_works()) {
        GTEST_SKIP() << test::memory_headroom_unavailable();
    }
    // One code, then seven empty code fields, make eight fields. Resizing to 24 adds 16 fields of
    // 2 MiB of nines each, 32 MiB past the last code.
    std::vector<std::string> fields = {"600000"};
    fields.resize(8);
    fields.resize(24, std::string(std::size_t{2} << 20, '9'));
    folder_.write_page("1", fields);
    EXPECT_EQ(turns_within_8_mib(), "ok");
}

// The menu's third item must end the whole program through the layer with exit code 0.
TEST_F(FloatingWindowTest, ItsMenuEndsTheProgramWithExitCodeZero) {
    open();
    layer_.choose_next_menu_item("退出程序");
    ASSERT_TRUE(layer_.right_button(body));
    EXPECT_TRUE(layer_.ended());
    EXPECT_EQ(layer_.exit_code(), 0);
}

} // namespace
} // namespace zorvane::floating
