/*
 * Drives the started program through the simulated window layer to check how the main window uses
 * the tray. Minimising hides the window behind one tray icon. A double-click or the tray menu's
 * open item restores the window, centred. The menu's exit item ends the process at once. The
 * floating window can also bring the main window back. TrayTest starts the program in SetUp;
 * LaterStartTest also holds a real page folder claim, whose requests arrive on the claim's thread
 * and reach the window as the layer settles.
 */
#include "app/page_folder_claim.h"
#include "main_window/tray.h"
#include "program_fixture.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zorvane::main_window {
namespace {

class TrayTest : public ProgramTest {
protected:
    // Starts the program before each test body, so every test here begins with the program running
    // and its main window shown.
    void SetUp() override { program_.start(); }
};

TEST_F(TrayTest, MinimisingHidesTheWindowAndADoubleClickBringsItBackCentred) {
    // Minimising puts the window in the tray: it is hidden, its state still reads as minimised,
    // and one icon carries the tip checked next.
    ASSERT_TRUE(layer_.minimise(window_id));
    EXPECT_FALSE(main_shown());
    EXPECT_EQ(ui::window_state(layer_, window_id), ui::WindowState::minimised);
    EXPECT_EQ(main_tray_tip(), "Zorvane");
    EXPECT_EQ(layer_.tray_icon_count(), 1);

    ASSERT_TRUE(layer_.tray_click(window_id));
    EXPECT_FALSE(main_shown()) << "a single click does nothing";

    // Only the double-click restores it: back to the normal state and placed at the centred rect.
    ASSERT_TRUE(layer_.tray_double_click(window_id));
    EXPECT_TRUE(main_shown());
    EXPECT_EQ(ui::window_state(layer_, window_id), ui::WindowState::normal);
    EXPECT_EQ(layer_.window_rect(window_id), centred_main());
    EXPECT_EQ(layer_.tray_icon_count(), 1) << "the icon stays while the window is shown";

    ASSERT_TRUE(layer_.minimise(window_id));
    EXPECT_FALSE(main_shown());
    EXPECT_EQ(layer_.tray_icon_count(), 1) << "minimising again adds no second icon";
    EXPECT_TRUE(layer_.faults().empty());
}

TEST_F(TrayTest, MovingTheWindowKeepsItShownAndADoubleClickCentresIt) {
    // Dragging alone neither hides the window nor moves it back; the rect follows the drag to 10,
    // 20.
    ASSERT_TRUE(layer_.drag_window(window_id, 10, 20));
    EXPECT_TRUE(main_shown());
    EXPECT_EQ(layer_.window_rect(window_id), (ui::ScreenRect{10, 20, 435, 417}));

    // A double-click while the window is shown recentres it too.
    ASSERT_TRUE(layer_.tray_double_click(window_id));
    EXPECT_TRUE(main_shown());
    EXPECT_EQ(layer_.window_rect(window_id), centred_main());
}

TEST_F(TrayTest, TheMenuOffersOpenAndExitAndOpenActsLikeTheDoubleClick) {
    ASSERT_TRUE(layer_.minimise(window_id));
    // The layer answers the next menu with the caption given here, so the right-click both records
    // the menu and chooses that item.
    layer_.choose_next_menu_item("打开");
    ASSERT_TRUE(layer_.tray_right_click(window_id));

    ASSERT_EQ(layer_.menus().size(), 1U);
    const ui::MenuRecord& menu = layer_.menus()[0];
    EXPECT_EQ(menu.menu, "托盘");
    EXPECT_EQ(menu.mode, ui::MenuMode::tray);
    EXPECT_EQ(menu.captions, (std::vector<std::string>{"打开", "退出"}));
    EXPECT_TRUE(main_shown());
    EXPECT_EQ(ui::window_state(layer_, window_id), ui::WindowState::normal);
    EXPECT_EQ(layer_.window_rect(window_id), centred_main());
    EXPECT_EQ(layer_.tray_icon_count(), 1);
    EXPECT_TRUE(layer_.faults().empty());
}

TEST_F(TrayTest, ExitEndsAtOnceWithoutSavingOrAsking) {
    // Text typed into the first code box gives a save something to write; the absent page file
    // after exit shows that no save took place.
    ASSERT_TRUE(layer_.type_text(on_main("代码1"), "600000"));
    ASSERT_TRUE(layer_.minimise(window_id));
    layer_.choose_next_menu_item("退出");
    ASSERT_TRUE(layer_.tray_right_click(window_id));

    EXPECT_TRUE(layer_.ended());
    EXPECT_EQ(layer_.exit_code(), 0);
    EXPECT_TRUE(layer_.messages().empty());
    EXPECT_FALSE(folder_.read_page("1"));
    EXPECT_EQ(layer_.tray_icon_count(), 1) << "the icon is not removed before the end";
    EXPECT_TRUE(layer_.window_exists(floating::window_id)) << "it ends with the process";
}

TEST_F(TrayTest, TheFloatingWindowBringsBackTheWindowFromTheTray) {
    ASSERT_TRUE(layer_.minimise(window_id));
    // Double-clicking the floating window's field restores the minimised main window to the normal
    // state.
    ASSERT_TRUE(layer_.double_click({floating::window_id, "涨跌"}));
    EXPECT_TRUE(main_shown());
    EXPECT_EQ(ui::window_state(layer_, window_id), ui::WindowState::normal);
    EXPECT_EQ(layer_.tray_icon_count(), 1) << "the icon stays";
    EXPECT_EQ(edit_text(page_box), "1");

    // A shown window is only activated.
    ASSERT_TRUE(layer_.click(on_main("下一页")));
    layer_.choose_next_menu_item("打开主程序");
    ASSERT_TRUE(layer_.right_button({floating::window_id, {}}));
    EXPECT_EQ(layer_.active_window(), window_id);
    EXPECT_EQ(edit_text(page_box), "2") << "nothing was loaded anew";
    EXPECT_TRUE(layer_.faults().empty());
}

// A later start on the same page folder, with a real claim: its request
// comes on the claim's thread and reaches the window through the layer.
class LaterStartTest : public TrayTest {
protected:
    // Lets the layer deliver what other threads posted until done() holds;
    // the bound only stops a broken test.
    bool settle_until(const std::function<bool()>& done) {
        // At most 10,000 rounds of 2 ms, about 20 seconds, before the final check of done()
        // reports the result.
        for (int i = 0; i < 10000 && !done(); ++i) {
            layer_.settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    // Built with the fixture, before SetUp starts the program, so this claim holds the page
    // folder; take_requests_from then routes what a later start hands over to the program.
    app::PageFolderClaim holder_{folder_.page_folder()};
};

TEST_F(LaterStartTest, ShowsTheWindowFromTheTrayAsADoubleClickDoes) {
    ASSERT_TRUE(holder_.holds());
    program_.take_requests_from(holder_);
    ASSERT_TRUE(layer_.minimise(window_id));
    ASSERT_FALSE(main_shown());

    // A second claim on the same folder stands for a later start: it finds the folder held and
    // hands over, and the window shows once settling delivers the request.
    EXPECT_TRUE(app::PageFolderClaim(folder_.page_folder()).handed_over());
    EXPECT_TRUE(settle_until([this] { return main_shown(); }));
    EXPECT_EQ(ui::window_state(layer_, window_id), ui::WindowState::normal);
    EXPECT_EQ(layer_.window_rect(window_id), centred_main());
    EXPECT_EQ(layer_.active_window(), window_id);
    EXPECT_EQ(layer_.tray_icon_count(), 1) << "the icon stays, as after a double-click";

    // A window dragged aside comes back to the centre.
    ASSERT_TRUE(layer_.drag_window(window_id, 10, 20));
    // The same request, made while the window is shown but dragged aside, is expected to put it
    // back at the centred rect.
    EXPECT_TRUE(app::PageFolderClaim(folder_.page_folder()).handed_over());
    EXPECT_TRUE(settle_until([this] { return layer_.window_rect(window_id) == centred_main(); }));
    holder_.pass_requests_to({});
    EXPECT_TRUE(layer_.faults().empty());
}

TEST_F(LaterStartTest, OpensTheMainWindowAnewAfterItWasClosedWithYes) {
    program_.take_requests_from(holder_);
    ASSERT_TRUE(layer_.click(on_main("下一页")));
    ASSERT_TRUE(close_main_with_yes());

    EXPECT_TRUE(app::PageFolderClaim(folder_.page_folder()).handed_over());
    // The request after the window was closed makes a new window, which shows page 1 although page
    // 2 was shown before closing.
    EXPECT_TRUE(settle_until([this] { return layer_.window_exists(window_id); }));
    EXPECT_TRUE(main_shown());
    EXPECT_EQ(edit_text(page_box), "1");
    holder_.pass_requests_to({});
    EXPECT_TRUE(layer_.faults().empty());
}

TEST_F(TrayTest, OtherTrayCodesDoNothing) {
    ASSERT_TRUE(layer_.minimise(window_id));
    // Each code is sent as a TrayEvent to the minimised window; none of them shows it, and no menu
    // is recorded.
    for (const int code : {0, 1, 4, 512}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(layer_.tray_event(window_id, static_cast<ui::TrayEvent>(code)));
        EXPECT_FALSE(main_shown());
    }
    EXPECT_TRUE(layer_.menus().empty());
}

} // namespace
} // namespace zorvane::main_window
