#include "core/encoding.h"
#include "core/file_calls.h"
#include "core/program_folder.h"
#include "support/file_hazards.h"
#include "support/temporary_folder.h"
#include "system_helpers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace zorvane::core {
namespace {

namespace fs = std::filesystem;

using test::gbk_path;

fs::path utf8_path(std::u8string_view text) {
    return fs::path(std::u8string(text));
}

// A temporary root with a program folder and a home folder in it. Paths the
// logic sees are GBK with backslashes, as the program forms them.
class ProgramFolderTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = test::make_temporary_folder("zorvane-folder-");
        fs::create_directories(root_ / "home");
    }
    void TearDown() override {
        for (const fs::path& folder : unwritable_) {
            test::make_writable(folder);
        }
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Makes folders refuse new files until the test ends; false when the
    // system does not let the test do so.
    bool make_unwritable(std::initializer_list<fs::path> folders) {
        for (const fs::path& folder : folders) {
            unwritable_.push_back(folder);
            if (!test::make_unwritable(folder)) {
                return false;
            }
        }
        return true;
    }

    static Text page_folder(const Text& program_directory) {
        return program_directory + "\\Zorvane配置文件\\";
    }

    fs::path root_;
    std::vector<fs::path> unwritable_;
};

// A path or a name as UTF-8 text.
std::string utf8_text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

void write_file(const fs::path& file, std::string_view content) {
    std::ofstream(file, std::ios::binary) << content;
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in folder as UTF-8, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ProgramFolderTest, APortableCopyKeepsItsPagesBesideTheProgram) {
    const fs::path program = root_ / "portable";
    fs::create_directories(program);
    const Text dir = gbk_path(program);
    EXPECT_EQ(choose_program_directory(dir, page_folder(dir), root_ / "data" / "zorvane"), dir);
    EXPECT_TRUE(fs::is_directory(program / utf8_path(u8"Zorvane配置文件")));
    // And again once the page folder is there.
    EXPECT_EQ(choose_program_directory(dir, page_folder(dir), root_ / "data" / "zorvane"), dir);
    EXPECT_FALSE(fs::exists(root_ / "data"));
}

TEST_F(ProgramFolderTest, AProgramFolderThatCannotHoldPagesGivesTheUserDataFolder) {
    // A regular file where the program's folder would be: nothing can be
    // created inside it, whoever runs the test.
    const fs::path blocked = root_ / "blocked";
    std::ofstream(blocked) << "x";
    const Text dir = gbk_path(blocked);
    const fs::path user_folder = root_ / utf8_path(u8"用户") / "data" / "Zorvane";
    EXPECT_EQ(choose_program_directory(dir, page_folder(dir), user_folder), gbk_path(user_folder));
    EXPECT_TRUE(fs::is_directory(user_folder)) << "made with its parents";
    EXPECT_FALSE(fs::exists(user_folder / utf8_path(u8"Zorvane配置文件")))
        << "no pages beside the program, so none to copy";
    // With nowhere else to go, the program's folder stays the answer.
    EXPECT_EQ(choose_program_directory(dir, page_folder(dir), fs::path()), dir);
    EXPECT_EQ(choose_program_directory(dir, page_folder(dir), blocked / "data"), dir);
}

// A copy on a write-protected stick or a CD finds the per-user folder empty
// at its first start: the pages it carries are copied there, so the user sees
// them, and nothing is written beside the program. Later starts leave the
// user's pages there alone.
TEST_F(ProgramFolderTest, AReadOnlyCopyBringsItsPagesIntoTheUserDataFolder) {
    const fs::path program = root_ / "stick";
    const fs::path pages = program / utf8_path(u8"Zorvane配置文件");
    fs::create_directories(pages / "old");
    write_file(pages / "1.ini", "\r\n|600000|");
    write_file(pages / utf8_path(u8"自选.ini"), "\r\n|000001|");
    write_file(pages / "empty.ini", "");
    write_file(pages / "notes.txt", "not a page");
    write_file(pages / ".zorvane-1-1.tmp", "a save cut short");
    const std::vector<std::string> beside = names_in(pages);
    const fs::path user_folder = root_ / "appdata" / "Zorvane";
    const fs::path user_pages = user_folder / utf8_path(u8"Zorvane配置文件");
    // What a copy cut short at an earlier start left behind.
    const fs::path staging = user_folder / utf8_path(u8".Zorvane配置文件-copying");
    fs::create_directories(staging);
    write_file(staging / "1.ini", "\r\n|cut");
    if (!make_unwritable({pages, program})) {
        GTEST_SKIP() << "this system lets the test's user write into any folder";
    }

    const Text dir = gbk_path(program);
    EXPECT_EQ(choose_program_directory(dir, page_folder(dir), user_folder), gbk_path(user_folder));
    EXPECT_EQ(names_in(user_folder), std::vector<std::string>{utf8_text(u8"Zorvane配置文件")});
    EXPECT_EQ(names_in(user_pages),
              (std::vector<std::string>{"1.ini", "empty.ini", utf8_text(u8"自选.ini")}));
    EXPECT_EQ(read_file(user_pages / "1.ini"), "\r\n|600000|");
    EXPECT_EQ(read_file(user_pages / utf8_path(u8"自选.ini")), "\r\n|000001|");
    EXPECT_EQ(names_in(pages), beside);
    EXPECT_EQ(read_file(pages / "1.ini"), "\r\n|600000|");

    write_file(user_pages / "1.ini", "\r\n|600036|");
    EXPECT_EQ(choose_program_directory(dir, page_folder(dir), user_folder), gbk_path(user_folder));
    EXPECT_EQ(read_file(user_pages / "1.ini"), "\r\n|600036|") << "the user's own page stays";
}

// Where each system keeps a user's data; the folder may have a Chinese name.
TEST_F(ProgramFolderTest, PerUserFolderFollowsTheSystemsConvention) {
    const fs::path data = root_ / utf8_path(u8"数据");
    struct Row {
        const char* name;
        const char* variable;
        std::string value;
        fs::path expected;
    };
    const std::vector<Row> linux_rows = {
        {"XDG_DATA_HOME set", "XDG_DATA_HOME", utf8_text(data), data / "zorvane"},
        {"XDG_DATA_HOME unset", "XDG_DATA_HOME", "",
         root_ / "home" / ".local" / "share" / "zorvane"},
        {"XDG_DATA_HOME relative, so ignored", "XDG_DATA_HOME", "relative/data",
         root_ / "home" / ".local" / "share" / "zorvane"},
        {"neither", "HOME", "", fs::path()},
    };
    const std::vector<Row> windows_rows = {
        {"APPDATA set", "APPDATA", utf8_text(data), data / "Zorvane"},
        {"APPDATA relative, so ignored", "APPDATA", "relative\\data", fs::path()},
        {"APPDATA unset", "APPDATA", "", fs::path()},
    };
    test::set_environment("HOME", utf8_text(root_ / "home"));
    for (const Row& row : test::running_on_windows() ? windows_rows : linux_rows) {
        SCOPED_TRACE(row.name);
        test::set_environment(row.variable, row.value);
        EXPECT_EQ(per_user_folder(), row.expected);
    }
}

// An installed copy in the system's folders never makes a page folder there,
// even when it could, as it can when root runs it: its pages go to the user's
// data folder. (Run by anyone else, this shows only the way to that folder.)
TEST_F(ProgramFolderTest, AnInstalledCopyKeepsItsPagesInTheUserDataFolder) {
    if (!file_calls::in_system_software_folder("/usr/bin")) {
        GTEST_SKIP() << "Windows singles out no system folder: Program Files is not writable "
                        "for a user, which sends pages to the per-user folder anyway";
    }
    for (const char* installed : {"/usr/bin", "/usr/local/bin", "/usr/lib/zorvane", "/bin"}) {
        SCOPED_TRACE(installed);
        const fs::path beside = fs::path(installed) / u8"Zorvane配置文件";
        ASSERT_FALSE(fs::exists(beside)) << "left by an earlier run";
        const Text dir = gbk_path(installed);

        const Text chosen =
            choose_program_directory(dir, page_folder(dir), root_ / "data" / "zorvane");

        const bool made_beside = fs::exists(beside);
        std::error_code ignored;
        fs::remove(beside, ignored);
        EXPECT_FALSE(made_beside);
        EXPECT_EQ(chosen, gbk_path(root_ / "data" / "zorvane"));
    }
}

} // namespace
} // namespace zorvane::core
