/*
 * Drives the whole program through ProgramTest's simulated window layer, temporary page folder and
 * scripted quote client. The tests cover first start, loading page 1, the closing question reached
 * by the close button or Esc, reopening the main window from the floating window, the
 * floating-window check box, the session's end and the run loop. Tests act only through layer_,
 * with clicks, typed text, queued message answers and menu choices, and simulated time. They judge
 * by page files, windows, tray icons, messages and recorded faults.
 */
#include "assets/program_icon.h"
#include "core/local_file_system.h"
#include "main_window/lifecycle.h"
#include "portfolio/page_files.h"
#include "program_fixture.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace zorvane::main_window {
namespace {

using test::page_file_bytes;

TEST_F(ProgramTest, FirstStartMakesThePageFolderAndOpensBothWindowsWithTheTrayIcon) {
    ASSERT_FALSE(std::filesystem::exists(folder_.page_folder()));
    program_.start();

    EXPECT_TRUE(std::filesystem::is_directory(folder_.page_folder()));
    EXPECT_EQ(edit_text(page_box), "1");
    for (const std::string& box : main_window::page_field_boxes()) {
        EXPECT_EQ(edit_text({window_id, box}), "") << box;
    }
    EXPECT_TRUE(main_shown());
    EXPECT_EQ(layer_.window_rect(window_id), centred_main());
    EXPECT_TRUE(layer_.window_exists(floating::window_id));
    EXPECT_EQ(number(floating_box, ui::Property::box_ticked), 1);

    ASSERT_EQ(layer_.tray_icon_count(), 1);
    const std::optional<ui::TrayIcon> icon = layer_.tray_icon(window_id);
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->tip, "Zorvane");
    EXPECT_EQ(icon->icon, assets::program_icon());

    EXPECT_TRUE(layer_.messages().empty());
    EXPECT_TRUE(layer_.faults().empty());
    EXPECT_FALSE(folder_.read_page("1")) << "starting saves nothing";
}

TEST_F(ProgramTest, AStartWithThePageFolderThereLoadsPageOne) {
    folder_.write_page("1", {"600000", "000001"});
    client_.answer_quote("sh600000", "浦发银行,10.00,0.10,1.00,5,6");
    program_.start();
    EXPECT_EQ(edit_text(on_main("代码1")), "600000");
    EXPECT_EQ(edit_text(on_main("代码2")), "000001");
    // The floating window's name label shows the first comma-separated field of the answered
    // quote.
    EXPECT_EQ(ui::text_property(layer_, floating_name, ui::Property::label_text), "浦发银行");
    EXPECT_TRUE(layer_.faults().empty());
}

// The close button and the Esc key lead to the same question.
struct WayToClose {
    const char* name;
    // Performs the close on the given layer; the tests do not look at its result.
    std::function<bool(ui::SimulatedWindowLayer&)> close;

    // Lets googletest print the parameter by its name.
    friend void PrintTo(const WayToClose& way, std::ostream* out) { *out << way.name; }
};

class ClosingTest : public ProgramTest, public testing::WithParamInterface<WayToClose> {
protected:
    bool close_main() { return GetParam().close(layer_); }
};

TEST_P(ClosingTest, NoSavesThePageRemovesTheTrayIconAndEndsTheProgram) {
    program_.start();
    ASSERT_TRUE(layer_.type_text(on_main("代码1"), "600000"));
    // The answer is queued before the close so the layer has it when the question comes; No still
    // saves page 1, then ends with exit code 0 and removes the tray icon.
    layer_.answer_next_message(ui::MessageAnswer::no);
    close_main();

    EXPECT_EQ(folder_.read_page("1"), page_file_bytes({"600000"}));
    ASSERT_EQ(layer_.messages().size(), 1U);
    EXPECT_EQ(layer_.messages()[0].text, "是否保留悬浮窗?");
    EXPECT_EQ(layer_.messages()[0].caption, "关闭提示");
    EXPECT_EQ(layer_.messages()[0].flags, ui::message_yes_no);
    EXPECT_TRUE(layer_.ended());
    EXPECT_EQ(layer_.exit_code(), 0);
    EXPECT_EQ(layer_.tray_icon_count(), 0);
    EXPECT_TRUE(layer_.faults().empty());
}

TEST_P(ClosingTest, YesSavesThePageShownAndLeavesTheFloatingWindowAlone) {
    folder_.write_page("1", {"600000"});
    client_.answer_quote("sh600000", "浦发银行,10.00,0.10,1.00,5,6");
    program_.start();
    // Page 2 is shown and edited when the window is closed.
    ASSERT_TRUE(layer_.click(on_main("下一页")));
    ASSERT_EQ(edit_text(page_box), "2");
    ASSERT_TRUE(layer_.type_text(on_main("代码1"), "000001"));
    layer_.answer_next_message(ui::MessageAnswer::yes);
    close_main();
    layer_.settle();

    // Yes saves only the page shown, 2; page 1 on disk stays as it was written before start.
    EXPECT_EQ(folder_.read_page("2"), page_file_bytes({"000001"}));
    EXPECT_EQ(folder_.read_page("1"), page_file_bytes({"600000"}));
    EXPECT_FALSE(layer_.window_exists(window_id));
    EXPECT_TRUE(layer_.window_exists(floating::window_id));
    EXPECT_EQ(layer_.tray_icon_count(), 0) << "the icon went with the main window";
    EXPECT_FALSE(layer_.ended());
    EXPECT_TRUE(layer_.running());

    // The program goes on with the floating window and its timer.
    const std::size_t asked = client_.requested_paths().size();
    // Three simulated seconds with only the floating window left bring exactly one more quote
    // request.
    layer_.advance(3000);
    EXPECT_EQ(client_.requested_paths().size(), asked + 1);
    EXPECT_TRUE(layer_.faults().empty());
}

// Every TEST_P above runs once per way of closing, named CloseButton and Escape in the test
// output.
INSTANTIATE_TEST_SUITE_P(CloseButtonAndEsc, ClosingTest,
                         testing::Values(WayToClose{"CloseButton",
                                                    [](ui::SimulatedWindowLayer& layer) {
                                                        return layer.close(window_id);
                                                    }},
                                         WayToClose{"Escape",
                                                    [](ui::SimulatedWindowLayer& layer) {
                                                        return layer.press_escape(window_id);
                                                    }}),
                         [](const testing::TestParamInfo<WayToClose>& way) {
                             return std::string(way.param.name);
                         });

TEST_F(ProgramTest, YesWhileTheFloatingWindowWasOffOpensItAgain) {
    program_.start();
    // Clicking the ticked box clears it and closes the floating window; Yes on the closing
    // question then opens it again, even though the box was cleared.
    ASSERT_TRUE(layer_.click(floating_box));
    layer_.settle();
    ASSERT_FALSE(layer_.window_exists(floating::window_id));

    ASSERT_TRUE(close_main_with_yes());
    EXPECT_FALSE(layer_.window_exists(window_id));
    EXPECT_TRUE(layer_.window_exists(floating::window_id));
    EXPECT_EQ(layer_.tray_icon_count(), 0);
}

TEST_F(ProgramTest, TheMainWindowOpenedAgainFromTheFloatingWindowStartsAfreshOnPageOne) {
    folder_.write_page("1", {"600000"});
    program_.start();
    ASSERT_TRUE(layer_.click(on_main("下一页")));
    ASSERT_TRUE(layer_.type_text(on_main("代码2"), "000002"));
    ASSERT_TRUE(close_main_with_yes());
    // Taken after closing, so that reopening the main window can be checked against it.
    const int rotation = program_.floating_window().rotation_index();

    // Double-clicking the floating window's name label reopens the main window on page 1 as read
    // from disk; 代码2 was edited on page 2, so page 1 shows it empty, and the box comes back
    // ticked.
    ASSERT_TRUE(layer_.double_click(floating_name));
    ASSERT_TRUE(layer_.window_exists(window_id));
    EXPECT_TRUE(main_shown());
    EXPECT_EQ(edit_text(page_box), "1");
    EXPECT_EQ(edit_text(on_main("代码1")), "600000");
    EXPECT_EQ(edit_text(on_main("代码2")), "");
    EXPECT_EQ(number(floating_box, ui::Property::box_ticked), 1);
    EXPECT_EQ(layer_.tray_icon_count(), 0) << "no icon until the next minimise";
    EXPECT_EQ(program_.floating_window().rotation_index(), rotation)
        << "the floating window was not opened anew";

    // Minimising is what brings the tray icon back.
    ASSERT_TRUE(layer_.minimise(window_id));
    EXPECT_EQ(main_tray_tip(), "Zorvane");
    EXPECT_TRUE(layer_.faults().empty());
}

TEST_F(ProgramTest, TheFloatingWindowsMenuOpensTheClosedMainWindowToo) {
    program_.start();
    ASSERT_TRUE(close_main_with_yes());

    // The menu choice is queued first; the right click on the floating window then opens the menu
    // and takes that choice.
    layer_.choose_next_menu_item("打开主程序");
    ASSERT_TRUE(layer_.right_button({floating::window_id, {}}));
    EXPECT_TRUE(layer_.window_exists(window_id));
    EXPECT_EQ(edit_text(page_box), "1");
    EXPECT_EQ(layer_.tray_icon_count(), 0);
}

TEST_F(ProgramTest, TheBoxStaysTickedWhenTheFloatingWindowClosesItself) {
    program_.start();
    layer_.choose_next_menu_item("关闭悬浮窗");
    ASSERT_TRUE(layer_.right_button(floating_name));
    EXPECT_FALSE(layer_.window_exists(floating::window_id));
    EXPECT_EQ(number(floating_box, ui::Property::box_ticked), 1);

    // Clearing it now only saves the page.
    ASSERT_TRUE(layer_.click(floating_box));
    layer_.settle();
    EXPECT_EQ(number(floating_box, ui::Property::box_ticked), 0);
    EXPECT_FALSE(layer_.window_exists(floating::window_id));
    // Clearing the box saved page 1 with no fields, since nothing had been typed yet.
    EXPECT_EQ(folder_.read_page("1"), page_file_bytes({}));

    // Ticking it again opens the floating window and saves once more.
    ASSERT_TRUE(layer_.type_text(on_main("代码1"), "600000"));
    ASSERT_TRUE(layer_.click(floating_box));
    EXPECT_TRUE(layer_.window_exists(floating::window_id));
    // Ticking saves again, now with the typed code, and gives the main window a tray icon.
    EXPECT_EQ(folder_.read_page("1"), page_file_bytes({"600000"}));
    EXPECT_EQ(layer_.tray_icon_count(), 1);
    EXPECT_TRUE(layer_.faults().empty());
}

TEST_F(ProgramTest, TheBoxSwitchesTheFloatingWindowAndSetsTheTrayIconAgain) {
    program_.start();
    // A main window opened anew from the floating window has no tray icon.
    ASSERT_TRUE(close_main_with_yes());
    // Double-clicking the floating window with an empty control name, that is, the window itself,
    // also reopens the main window.
    ASSERT_TRUE(layer_.double_click({floating::window_id, {}}));
    ASSERT_EQ(layer_.tray_icon_count(), 0);

    ASSERT_TRUE(layer_.click(floating_box));
    layer_.settle();
    EXPECT_FALSE(layer_.window_exists(floating::window_id));
    EXPECT_EQ(layer_.tray_icon_count(), 0) << "clearing the box leaves the icon alone";

    // Ticking after a clear reopens the floating window and puts the main window's tray icon back,
    // tip included.
    ASSERT_TRUE(layer_.click(floating_box));
    EXPECT_TRUE(layer_.window_exists(floating::window_id));
    EXPECT_EQ(main_tray_tip(), "Zorvane");
    EXPECT_EQ(layer_.tray_icon_count(), 1);
}

// --- The session's end ---

// Whatever the main window shows, and wherever it is, the session's end saves
// the page shown as closing does, asks nothing and ends with exit code 0.
TEST_F(ProgramTest, TheSessionsEndSavesThePageShownWithoutAskingAndEnds) {
    // An ASSERT inside a void lambda returns only from that call, so a failed type does not skip
    // the row's remaining checks.
    const auto type = [](ui::SimulatedWindowLayer& layer, const char* box, const char* text) {
        ASSERT_TRUE(layer.type_text({window_id, box}, text));
    };
    struct Row {
        const char* name;
        std::function<void(ui::SimulatedWindowLayer&)> before;
        const char* page;
        std::vector<std::string> fields;
    };
    // Three states of the main window when the session ends: plain, minimised to the tray, and
    // moved to page 2 with two boxes filled.
    const Row rows[] = {
        {"shown",
         [&](ui::SimulatedWindowLayer& layer) { type(layer, "代码2", "000001"); },
         "1",
         {"", "000001"}},
        {"hidden in the tray",
         [&](ui::SimulatedWindowLayer& layer) {
             type(layer, "代码2", "000001");
             ASSERT_TRUE(layer.minimise(window_id));
         },
         "1",
         {"", "000001"}},
        {"on another page",
         [&](ui::SimulatedWindowLayer& layer) {
             ASSERT_TRUE(layer.click({window_id, "下一页"}));
             type(layer, "代码2", "000001");
             // The expected page 2 fields below put this 9.5 at index 17 and 代码2's 000001 at index
             // 1.
             type(layer, "成本2", "9.5");
         },
         "2",
         {"", "000001", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "9.5"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row builds its own folder, file system, layer and program and shares only the
        // fixture's quotes_, so rows cannot see each other's files or windows.
        test::TemporaryProgramDirectory folder;
        core::LocalFileSystem files(folder.directory());
        ui::SimulatedWindowLayer layer;
        app::Program program(layer, files, quotes_);
        program.start();
        row.before(layer);
        // The session ends 500 ms ahead; advancing 1000 ms carries the layer past that moment.
        layer.end_session(layer.now() + 500);
        layer.advance(1000);

        EXPECT_TRUE(layer.ended());
        EXPECT_EQ(layer.exit_code(), 0);
        EXPECT_EQ(folder.read_page(row.page), page_file_bytes(row.fields));
        EXPECT_TRUE(layer.messages().empty());
        EXPECT_TRUE(layer.faults().empty());
    }
}

TEST_F(ProgramTest, TheSessionsEndBehindTheClosingQuestionEndsWithTheSavedPage) {
    program_.start();
    ASSERT_TRUE(layer_.type_text(on_main("代码1"), "600000"));
    // Yes is answered only after 5000 ms, but the session ends 1000 ms in, while the question is
    // still open; the session's end saves page 1 and ends the program, so the Yes never arrives.
    layer_.answer_next_message(ui::MessageAnswer::yes, 5000);
    layer_.end_session(layer_.now() + 1000);
    layer_.close(window_id);
    layer_.settle();

    EXPECT_TRUE(layer_.ended());
    EXPECT_EQ(layer_.exit_code(), 0);
    EXPECT_EQ(folder_.read_page("1"), page_file_bytes({"600000"}));
    ASSERT_EQ(layer_.messages().size(), 1U) << "the question, and nothing after it";
    EXPECT_TRUE(layer_.window_exists(window_id)) << "the question never came back: no Yes";
}

TEST_F(ProgramTest, TheSessionsEndAfterYesHasNothingToSave) {
    program_.start();
    ASSERT_TRUE(layer_.type_text(on_main("代码1"), "600000"));
    ASSERT_TRUE(close_main_with_yes());
    // Written elsewhere since: the session's end must leave it alone.
    folder_.write_page("1", {"000002"});
    // After Yes closed the main window there is no page shown, so ending the session saves nothing
    // and the closing question stays the only message.
    layer_.end_session(layer_.now());
    layer_.settle();

    EXPECT_TRUE(layer_.ended());
    EXPECT_EQ(layer_.exit_code(), 0);
    EXPECT_EQ(folder_.read_page("1"), page_file_bytes({"000002"}));
    EXPECT_EQ(layer_.messages().size(), 1U);
    EXPECT_TRUE(layer_.faults().empty());
}

TEST_F(ProgramTest, RunsFromStartUpUntilTheLastWindowHasGone) {
    folder_.write_page("1", {"600000"});
    client_.answer_quote("sh600000", "浦发银行,10.00,0.10,1.00,5,6");
    // Scripted times: at 2000 ms the main window is closed with a Yes that comes 1500 ms later,
    // and at 9000 ms the floating window closes itself through its menu.
    layer_.at(2000, [this] {
        layer_.answer_next_message(ui::MessageAnswer::yes, 1500);
        layer_.close(window_id);
    });
    layer_.at(9000, [this] {
        layer_.choose_next_menu_item("关闭悬浮窗");
        layer_.right_button({floating::window_id, {}});
    });

    // run returns 0 once no window is left, and the clock stands at 9000 ms, the moment the last
    // window went.
    EXPECT_EQ(program_.run(), 0);
    EXPECT_FALSE(layer_.ended()) << "the loop ran out of windows, nothing called the end";
    EXPECT_TRUE(layer_.open_windows().empty());
    EXPECT_EQ(layer_.now(), 9000);
    EXPECT_EQ(folder_.read_page("1"), page_file_bytes({"600000"}));
    EXPECT_TRUE(layer_.faults().empty());
}

TEST_F(ProgramTest, RunsFromStartUpUntilNoOnTheClosingQuestion) {
    // At 1500 ms a code is typed and Esc brings the question, answered No: the page is saved, the
    // program ends and run returns 0.
    layer_.at(1500, [this] {
        layer_.type_text(on_main("代码1"), "600000");
        layer_.answer_next_message(ui::MessageAnswer::no);
        layer_.press_escape(window_id);
    });
    EXPECT_EQ(program_.run(), 0);
    EXPECT_TRUE(layer_.ended());
    EXPECT_EQ(folder_.read_page("1"), page_file_bytes({"600000"}));
    EXPECT_TRUE(layer_.faults().empty());
}

} // namespace
} // namespace zorvane::main_window
