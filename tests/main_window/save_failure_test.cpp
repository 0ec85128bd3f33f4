// Saves that cannot be made, as a careful user's bad day brings them, and
// pages whose file cannot be read: every way the program saves says so when
// the page was not written, and the file on the disk stays as it was.

#include "program_fixture.h"
#include "support/file_hazards.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace zorvane::main_window {
namespace {

namespace fs = std::filesystem;
using test::page_file_bytes;

const std::vector<std::string> holdings = {"600036", "000001", "", "", "", "", "", "",     "1000",
                                           "200",    "",       "", "", "", "", "", "30.5", "12.25"};

std::vector<std::string> messages_shown(const ui::SimulatedWindowLayer& layer) {
    std::vector<std::string> texts;
    for (const ui::MessageRecord& box : layer.messages()) {
        texts.push_back(box.text + " / " + box.caption);
    }
    return texts;
}

const std::string save_failed = "保存失败！ / 提示！";
const std::string save_succeeded = "保存成功！ / 提示！";
const std::string closing_question = "是否保留悬浮窗? / 关闭提示";

// What stands at a page file's place: the file's bytes, or a folder and what
// its one file holds.
std::string what_stands_at(const fs::path& page) {
    const fs::path inside = page / "kept.txt";
    std::ifstream in(fs::is_directory(page) ? inside : page, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return fs::is_directory(page) ? "a folder holding " + bytes : bytes;
}

// What keeps page 1 from being saved while it lasts. why_not says why this
// system cannot bring it about; the test is then skipped.
class Hazard {
public:
    virtual ~Hazard() = default;
    // What must stand at the page's place once it is over.
    virtual std::string left_after(const std::string& before) const { return before; }
    std::string why_not;
};

class UnwritableFolder final : public Hazard {
public:
    explicit UnwritableFolder(const fs::path& page)
        : folder_(page.parent_path()) {
        if (!test::make_unwritable(folder_)) {
            why_not = "the system lets this user write into any folder (wine run as root does)";
        }
    }
    ~UnwritableFolder() override { test::make_writable(folder_); }

private:
    fs::path folder_;
};

class FolderInPlace final : public Hazard {
public:
    explicit FolderInPlace(const fs::path& page) {
        fs::remove(page);
        fs::create_directory(page);
        std::ofstream(page / "kept.txt") << "kept";
        made_ = what_stands_at(page);
    }
    std::string left_after(const std::string&) const override { return made_; }

private:
    std::string made_;
};

class HeldWithoutSharing final : public Hazard {
public:
    explicit HeldWithoutSharing(const fs::path& page)
        : hold_(page) {
        why_not = test::ExclusiveHold::unavailable();
        if (why_not.empty() && !hold_.is_held()) {
            why_not = "the file could not be held";
        }
    }

private:
    test::ExclusiveHold hold_;
};

// A file may grow to 16 bytes at most: the page's 51 fail part way, as on a
// full disk.
class FullDisk final : public Hazard {
public:
    explicit FullDisk(const fs::path&)
        : limit_(16) {
        if (!test::FileSizeLimit::available()) {
            why_not = "Windows has no limit on the size of a process's files, and no small "
                      "file system can be made there without an administrator";
        }
    }

private:
    test::FileSizeLimit limit_;
};

struct Cause {
    const char* name;
    std::function<std::unique_ptr<Hazard>(const fs::path& page)> begin;

    friend void PrintTo(const Cause& cause, std::ostream* out) { *out << cause.name; }
};

// A way the program saves the page shown, and what the user sees then.
struct Way {
    const char* name;
    std::function<void(ui::SimulatedWindowLayer&)> act;
    std::vector<std::string> messages;

    friend void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }
};

const Cause causes[] = {
    {"UnwritableFolderAfterStartUp",
     [](const fs::path& page) { return std::make_unique<UnwritableFolder>(page); }},
    {"FolderWhereTheFileShouldBe",
     [](const fs::path& page) { return std::make_unique<FolderInPlace>(page); }},
    {"HeldOpenWithoutSharing",
     [](const fs::path& page) { return std::make_unique<HeldWithoutSharing>(page); }},
    {"FullDisk", [](const fs::path& page) { return std::make_unique<FullDisk>(page); }},
};

const Way ways[] = {
    {"SaveButton",
     [](ui::SimulatedWindowLayer& layer) {
         layer.answer_next_message(ui::MessageAnswer::ok);
         layer.click({window_id, "保存"});
     },
     {save_failed}},
    // The box comes before the closing question, whose Cancel keeps the
    // window open with what was typed.
    {"Esc",
     [](ui::SimulatedWindowLayer& layer) {
         layer.answer_next_message(ui::MessageAnswer::ok);
         layer.answer_next_message(ui::MessageAnswer::cancel);
         layer.press_escape(window_id);
         layer.settle();
     },
     {save_failed, closing_question}},
    {"CloseButton",
     [](ui::SimulatedWindowLayer& layer) {
         layer.answer_next_message(ui::MessageAnswer::ok);
         layer.answer_next_message(ui::MessageAnswer::cancel);
         layer.close(window_id);
         layer.settle();
     },
     {save_failed, closing_question}},
    {"NextPage",
     [](ui::SimulatedWindowLayer& layer) {
         layer.answer_next_message(ui::MessageAnswer::ok);
         layer.click({window_id, "下一页"});
     },
     {save_failed}},
    {"FloatingWindowBox",
     [](ui::SimulatedWindowLayer& layer) {
         layer.answer_next_message(ui::MessageAnswer::ok);
         layer.click(floating_box);
         layer.settle();
     },
     {save_failed}},
    // Nobody is left to read a box: the program ends without one.
    {"SessionEnd",
     [](ui::SimulatedWindowLayer& layer) {
         layer.end_session(layer.now());
         layer.settle();
     },
     {}},
};

class SaveFailureTest : public ProgramTest,
                        public testing::WithParamInterface<std::tuple<Cause, Way>> {};

TEST_P(SaveFailureTest, SaysSoAndLeavesTheFileAsItWas) {
    const auto& [cause, way] = GetParam();
    folder_.write_page("1", holdings);
    program_.start();
    ASSERT_TRUE(layer_.type_text(on_main("代码3"), "600519"));
    const fs::path page = folder_.page_file("1");
    std::unique_ptr<Hazard> hazard = cause.begin(page);
    if (!hazard->why_not.empty()) {
        GTEST_SKIP() << hazard->why_not;
    }
    const std::string left = hazard->left_after(page_file_bytes(holdings));
    way.act(layer_);
    hazard.reset();
    EXPECT_EQ(what_stands_at(page), left);
    EXPECT_EQ(messages_shown(layer_), way.messages);
    // The page was not left, nor the window closed: what the user typed is
    // still there.
    ASSERT_TRUE(layer_.window_exists(window_id));
    EXPECT_TRUE(main_shown());
    EXPECT_EQ(edit_text(page_box), "1");
    EXPECT_EQ(edit_text(on_main("代码3")), "600519");
    EXPECT_TRUE(layer_.faults().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryCauseEveryWay, SaveFailureTest,
                         testing::Combine(testing::ValuesIn(causes), testing::ValuesIn(ways)),
                         [](const testing::TestParamInfo<std::tuple<Cause, Way>>& case_info) {
                             return std::string(std::get<0>(case_info.param).name) + "_" +
                                    std::get<1>(case_info.param).name;
                         });

// A close whose save fails says so, then asks the closing question with a
// Cancel that keeps the window open with the grid as typed, so that the user
// can copy it. Once the folder is mended, closing again saves and asks as
// ever; the tray's 退出 still ends without saving; and Yes or No after the
// failure do what they always do, the page unsaved.
struct AfterFailedClose {
    const char* name;
    ui::MessageAnswer answer; // to the closing question after the failure
    bool mend;                // the page folder is mended, then:
    std::function<void(ui::SimulatedWindowLayer&)> then;
    std::vector<std::string> messages; // after the failure box and the question
    bool main_window_stays;            // with what was typed, until the program ends
    bool ended;
    bool saved;

    friend void PrintTo(const AfterFailedClose& after, std::ostream* out) { *out << after.name; }
};

class FailedCloseTest : public ProgramTest, public testing::WithParamInterface<AfterFailedClose> {};

TEST_P(FailedCloseTest, LetsTheUserKeepTheWindowWithWhatWasTyped) {
    const AfterFailedClose& after = GetParam();
    folder_.write_page("1", holdings);
    program_.start();
    ASSERT_TRUE(layer_.type_text(on_main("代码3"), "600519"));
    const fs::path page = folder_.page_file("1");
    auto hazard = std::make_unique<FolderInPlace>(page);
    const std::string blocked = what_stands_at(page);

    layer_.answer_next_message(ui::MessageAnswer::ok);
    layer_.answer_next_message(after.answer);
    ASSERT_TRUE(layer_.press_escape(window_id));
    layer_.settle();
    ASSERT_EQ(messages_shown(layer_), (std::vector<std::string>{save_failed, closing_question}));
    EXPECT_EQ(layer_.messages()[1].flags, ui::message_yes_no_cancel);
    if (after.mend) {
        hazard.reset();
        fs::remove_all(page);
        folder_.write_page("1", holdings);
    }
    if (after.then) {
        after.then(layer_);
    }
    layer_.settle();

    std::vector<std::string> shown = {save_failed, closing_question};
    shown.insert(shown.end(), after.messages.begin(), after.messages.end());
    EXPECT_EQ(messages_shown(layer_), shown);
    EXPECT_EQ(layer_.ended(), after.ended);
    if (!after.ended) {
        EXPECT_EQ(layer_.window_exists(window_id), after.main_window_stays);
        EXPECT_TRUE(layer_.window_exists(floating::window_id));
    }
    if (after.main_window_stays) {
        EXPECT_TRUE(main_shown());
        EXPECT_EQ(edit_text(on_main("代码1")), "600036");
        EXPECT_EQ(edit_text(on_main("代码3")), "600519");
    }
    std::vector<std::string> typed = holdings;
    typed[2] = "600519";
    if (after.mend) {
        EXPECT_EQ(folder_.read_page("1"), page_file_bytes(after.saved ? typed : holdings));
    } else {
        EXPECT_EQ(what_stands_at(page), blocked);
    }
    EXPECT_TRUE(layer_.faults().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Then, FailedCloseTest,
    testing::Values(
        AfterFailedClose{"CancelKeepsTheWindow",
                         ui::MessageAnswer::cancel,
                         false,
                         nullptr,
                         {},
                         true,
                         false,
                         false},
        AfterFailedClose{"CancelThenCloseOnceTheFolderIsMended",
                         ui::MessageAnswer::cancel,
                         true,
                         [](ui::SimulatedWindowLayer& layer) {
                             layer.answer_next_message(ui::MessageAnswer::no);
                             layer.close(window_id);
                         },
                         {closing_question},
                         false,
                         true,
                         true},
        AfterFailedClose{"CancelThenExitFromTheTray",
                         ui::MessageAnswer::cancel,
                         true,
                         [](ui::SimulatedWindowLayer& layer) {
                             layer.choose_next_menu_item("退出");
                             layer.tray_right_click(window_id);
                         },
                         {},
                         true,
                         true,
                         false},
        AfterFailedClose{"YesKeepsOnlyTheFloatingWindow",
                         ui::MessageAnswer::yes,
                         false,
                         nullptr,
                         {},
                         false,
                         false,
                         false},
        AfterFailedClose{
            "NoEndsTheProgram", ui::MessageAnswer::no, false, nullptr, {}, false, true, false}),
    [](const testing::TestParamInfo<AfterFailedClose>& case_info) {
        return std::string(case_info.param.name);
    });

// The page's own file was there at start-up but could not be read: the grid
// stays empty, and nothing the user does writes it over. A readable page
// beside it saves as ever.
TEST_F(ProgramTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    folder_.write_page("1", holdings);
    folder_.write_page("2", {"000002"});
    const std::optional<std::string> before = folder_.read_page("1");
    test::UnreadableFile unreadable(folder_.page_file("1"));
    if (!unreadable.works()) {
        GTEST_SKIP() << unreadable.why_not();
    }
    program_.start();
    EXPECT_EQ(edit_text(on_main("代码1")), "");
    ASSERT_TRUE(layer_.type_text(on_main("代码1"), "600000"));

    layer_.answer_next_message(ui::MessageAnswer::ok);
    ASSERT_TRUE(layer_.click(on_main("保存")));
    layer_.answer_next_message(ui::MessageAnswer::ok);
    ASSERT_TRUE(layer_.click(on_main("下一页")));
    EXPECT_EQ(edit_text(page_box), "1") << "the page was not left";

    // Page 2, read with the 读取 button, saves as ever.
    ASSERT_TRUE(layer_.erase_text(page_box));
    ASSERT_TRUE(layer_.type_text(page_box, "2"));
    ASSERT_TRUE(layer_.click(on_main("读取")));
    ASSERT_EQ(edit_text(on_main("代码1")), "000002");
    ASSERT_TRUE(layer_.type_text(on_main("代码2"), "600519"));
    layer_.answer_next_message(ui::MessageAnswer::ok);
    ASSERT_TRUE(layer_.click(on_main("保存")));
    EXPECT_EQ(folder_.read_page("2"), page_file_bytes({"000002", "600519"}));

    // Back on page 1's name, the closing save fails as well.
    ASSERT_TRUE(layer_.erase_text(page_box));
    ASSERT_TRUE(layer_.type_text(page_box, "1"));
    layer_.answer_next_message(ui::MessageAnswer::ok);
    layer_.answer_next_message(ui::MessageAnswer::yes);
    ASSERT_TRUE(layer_.press_escape(window_id));
    layer_.settle();

    EXPECT_EQ(messages_shown(layer_),
              (std::vector<std::string>{save_failed, save_failed, save_succeeded, save_failed,
                                        closing_question}));
    unreadable.release();
    EXPECT_EQ(folder_.read_page("1"), before);
    EXPECT_TRUE(layer_.faults().empty());
}

// Readable again later, the file is still one the grid never showed: the
// closing save leaves it alone. Once it has been read into the grid, it is
// saved as ever.
TEST_F(ProgramTest, AFileUnreadableAtStartUpIsSavedOnlyOnceItWasRead) {
    folder_.write_page("1", holdings);
    const std::optional<std::string> before = folder_.read_page("1");
    {
        test::UnreadableFile unreadable(folder_.page_file("1"));
        if (!unreadable.works()) {
            GTEST_SKIP() << unreadable.why_not();
        }
        program_.start();
    }
    ASSERT_TRUE(layer_.type_text(on_main("代码3"), "600519"));
    layer_.answer_next_message(ui::MessageAnswer::ok);
    ASSERT_TRUE(layer_.click(on_main("保存")));
    EXPECT_EQ(folder_.read_page("1"), before);

    ASSERT_TRUE(layer_.click(on_main("读取")));
    EXPECT_EQ(edit_text(on_main("代码1")), "600036");
    ASSERT_TRUE(layer_.type_text(on_main("代码3"), "600519"));
    layer_.answer_next_message(ui::MessageAnswer::yes);
    ASSERT_TRUE(layer_.press_escape(window_id));
    layer_.settle();

    std::vector<std::string> saved = holdings;
    saved[2] = "600519";
    EXPECT_EQ(folder_.read_page("1"), page_file_bytes(saved));
    EXPECT_EQ(messages_shown(layer_), (std::vector<std::string>{save_failed, closing_question}));
    EXPECT_TRUE(layer_.faults().empty()) << testing::PrintToString(layer_.faults());
}

} // namespace
} // namespace zorvane::main_window
