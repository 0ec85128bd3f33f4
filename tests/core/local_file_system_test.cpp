#include "core/encoding.h"
#include "core/local_file_system.h"
#include "save_loop.h"
#include "support/file_hazards.h"
#include "support/temporary_folder.h"
#include "system_helpers.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zorvane::core {
namespace {

namespace fs = std::filesystem;

// A name given in UTF-8, in the system's own form.
fs::path utf8(std::u8string_view text) {
    return fs::path(std::u8string(text));
}

ByteBuffer bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

ByteBuffer on_disk(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A program directory of its own in the temporary folder, removed afterwards.
// The logic's paths (GBK, backslashes) are built on dir_.
class LocalFileSystemTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = test::make_temporary_folder("zorvane-files-");
        dir_ = test::gbk_path(root_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }

    fs::path root_;
    Text dir_;
};

TEST_F(LocalFileSystemTest, PageFolderAndFilesKeepTheirChineseNames) {
    LocalFileSystem files(dir_);
    EXPECT_EQ(files.program_directory(), dir_);
    const ByteBuffer page = bytes("\r\n|600000|||||||||1000||||||||9.5||||||||");

    ASSERT_TRUE(files.create_folder(dir_ + "\\Zorvane配置文件"));
    ASSERT_TRUE(files.write_file(dir_ + "\\Zorvane配置文件\\1.ini", page));

    const fs::path folder = root_ / utf8(u8"Zorvane配置文件");
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(on_disk(folder / "1.ini"), page);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"1.ini"}) << "no temporary file is left";
    EXPECT_EQ(files.read_file(dir_ + "\\Zorvane配置文件\\1.ini"), page);
}

TEST_F(LocalFileSystemTest, RepeatedSeparatorsActAsOne) {
    LocalFileSystem files(dir_);
    ASSERT_TRUE(files.create_folder(dir_ + "\\Zorvane配置文件"));
    ASSERT_TRUE(files.write_file(dir_ + "\\Zorvane配置文件\\\\1.ini", bytes("one")));
    EXPECT_EQ(files.read_file(dir_ + "\\Zorvane配置文件\\1.ini"), bytes("one"));
    EXPECT_EQ(files.read_file(dir_ + "\\\\Zorvane配置文件/\\1.ini"), bytes("one"));
    EXPECT_EQ(LocalFileSystem::native_path("\\a\\\\b//c\\").native(),
              fs::path("/a/b/c/").make_preferred().native());
    // A program folder on a network share (Windows) keeps its leading pair.
    EXPECT_EQ(LocalFileSystem::native_path("\\\\server\\share\\\\1.ini").native(),
              fs::path("//server/share/1.ini").make_preferred().native());
}

// In GBK a character's second byte may be 0x5C, the backslash: it must not split the name.
TEST_F(LocalFileSystemTest, BackslashTrailByteStaysInTheName) {
    LocalFileSystem files(dir_);
    const Text name = "\x81\x5C"; // 乗
    ASSERT_TRUE(files.create_folder(dir_ + "\\" + name));
    ASSERT_TRUE(files.write_file(dir_ + "\\" + name + "\\" + name + ".ini", bytes("x")));
    EXPECT_EQ(on_disk(root_ / utf8(u8"乗") / utf8(u8"乗.ini")), bytes("x"));
}

TEST_F(LocalFileSystemTest, CreatesOneFolderLevelOnly) {
    LocalFileSystem files(dir_);
    EXPECT_TRUE(files.create_folder(dir_ + "\\a"));
    EXPECT_FALSE(files.create_folder(dir_ + "\\a")) << "it exists already";
    EXPECT_FALSE(files.create_folder(dir_ + "\\b\\c")) << "its parent is missing";
    EXPECT_FALSE(fs::exists(root_ / "b"));
    ASSERT_TRUE(files.write_file(dir_ + "\\f", bytes("")));
    EXPECT_FALSE(files.create_folder(dir_ + "\\f")) << "a file has the name";
}

TEST_F(LocalFileSystemTest, ContentRoundTripsByteForByte) {
    LocalFileSystem files(dir_);
    ByteBuffer every_byte;
    for (int i = 0; i < 256 * 3; ++i) {
        every_byte.push_back(static_cast<unsigned char>(i));
    }
    const struct {
        const char* name;
        ByteBuffer content;
    } cases[] = {
        {"empty", {}},
        {"zero bytes", ByteBuffer(5, 0)},
        {"every byte value", every_byte},
        {"larger than a read", ByteBuffer(200000, 'x')},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(files.write_file(dir_ + "\\p.ini", row.content));
        EXPECT_EQ(fs::file_size(root_ / "p.ini"), row.content.size());
        EXPECT_EQ(files.read_file(dir_ + "\\p.ini"), row.content);
    }
}

TEST_F(LocalFileSystemTest, WhatCannotBeReadGivesTheEmptyBuffer) {
    LocalFileSystem files(dir_);
    fs::create_directory(root_ / "folder");
    EXPECT_TRUE(files.read_file(dir_ + "\\missing.ini").empty());
    EXPECT_TRUE(files.read_file(dir_ + "\\no folder\\1.ini").empty());
    EXPECT_TRUE(files.read_file(dir_ + "\\folder").empty());
    EXPECT_TRUE(files.read_file("").empty());
}

// What a read finds: the logic must tell a page that has no file from one
// whose file it could not read, so as never to write over the latter.
struct ReadCase {
    const char* name;
    // Makes what stands in the program directory root; the reason when this
    // system cannot make it. held keeps what must live while the file is read.
    std::function<std::string(const fs::path& root, std::shared_ptr<void>& held)> make;
    const char* path; // read as the program directory, "\" and path
    ReadResult result;
    std::string content;

    friend void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.name; }
};

const ReadCase read_cases[] = {
    {"Page",
     [](const fs::path& root, std::shared_ptr<void>&) {
         std::ofstream(root / "1.ini", std::ios::binary) << "\r\n|600000|";
         return std::string();
     },
     "1.ini", ReadResult::read, "\r\n|600000|"},
    {"EmptyFile",
     [](const fs::path& root, std::shared_ptr<void>&) {
         std::ofstream(root / "1.ini", std::ios::binary).flush();
         return std::string();
     },
     "1.ini", ReadResult::read, ""},
    {"NoSuchFile", [](const fs::path&, std::shared_ptr<void>&) { return std::string(); }, "1.ini",
     ReadResult::missing, ""},
    {"FileInPlaceOfAFolderOnTheWay",
     [](const fs::path& root, std::shared_ptr<void>&) {
         std::ofstream(root / "folder") << "x";
         return std::string();
     },
     "folder\\1.ini", ReadResult::missing, ""},
    {"FolderInPlaceOfTheFile",
     [](const fs::path& root, std::shared_ptr<void>&) {
         fs::create_directory(root / "1.ini");
         return std::string();
     },
     "1.ini", ReadResult::unreadable, ""},
    {"FileThatCannotBeRead",
     [](const fs::path& root, std::shared_ptr<void>& held) {
         std::ofstream(root / "1.ini", std::ios::binary) << "\r\n|600000|";
         auto unreadable = std::make_shared<test::UnreadableFile>(root / "1.ini");
         held = unreadable;
         return unreadable->why_not();
     },
     "1.ini", ReadResult::unreadable, ""},
    {"FileHeldWithoutSharing",
     [](const fs::path& root, std::shared_ptr<void>& held) {
         std::ofstream(root / "1.ini", std::ios::binary) << "\r\n|600000|";
         auto hold = std::make_shared<test::ExclusiveHold>(root / "1.ini");
         held = hold;
         return test::ExclusiveHold::unavailable();
     },
     "1.ini", ReadResult::unreadable, ""},
};

class ReadResultTest : public LocalFileSystemTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadResultTest, TellsAMissingFileFromOneThatCannotBeRead) {
    const ReadCase& row = GetParam();
    LocalFileSystem files(dir_);
    std::shared_ptr<void> held;
    const std::string why_not = row.make(root_, held);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    const Text path = dir_ + "\\" + row.path;
    std::string content;
    EXPECT_EQ(files.read_file_pieces(path,
                                     [&content](std::span<const unsigned char> piece) {
                                         content.append(piece.begin(), piece.end());
                                         return true;
                                     }),
              row.result);
    if (row.result == ReadResult::read) {
        EXPECT_EQ(content, row.content);
    }
    EXPECT_EQ(files.read_file(path), bytes(row.content));
}

INSTANTIATE_TEST_SUITE_P(WhatStandsThere, ReadResultTest, testing::ValuesIn(read_cases),
                         [](const testing::TestParamInfo<ReadCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

// The content may come in pieces of any size; it is the same file.
TEST_F(LocalFileSystemTest, ContentGivenInPiecesIsWrittenWhole) {
    LocalFileSystem files(dir_);
    // Single bytes, then a piece larger than any block, then a few more bytes.
    ByteBuffer single_bytes;
    for (int i = 0; i < 70000; ++i) {
        single_bytes.push_back(static_cast<unsigned char>(i % 251));
    }
    const ByteBuffer large(300000, 'L');
    const ByteBuffer end = bytes("end");
    ASSERT_TRUE(
        files.write_file_pieces(dir_ + "\\p.ini", [&](const FileSystem::PieceWriter& write) {
            for (const unsigned char& byte : single_bytes) {
                if (!write(std::span(&byte, 1))) {
                    return false;
                }
            }
            return write(large) && write(end);
        }));
    ByteBuffer expected = single_bytes;
    expected.insert(expected.end(), large.begin(), large.end());
    expected.insert(expected.end(), end.begin(), end.end());
    EXPECT_EQ(on_disk(root_ / "p.ini"), expected);
    EXPECT_EQ(names_in(root_), std::vector<std::string>{"p.ini"});
}

// A giver that gives up part way writes nothing: the old page stays whole.
TEST_F(LocalFileSystemTest, ContentGivenUpPartWayLeavesTheOldPage) {
    LocalFileSystem files(dir_);
    ASSERT_TRUE(files.write_file(dir_ + "\\1.ini", bytes("old page")));
    EXPECT_FALSE(
        files.write_file_pieces(dir_ + "\\1.ini", [](const FileSystem::PieceWriter& write) {
            return write(ByteBuffer(200000, 'n')) && false;
        }));
    EXPECT_EQ(on_disk(root_ / "1.ini"), bytes("old page"));
    EXPECT_EQ(names_in(root_), std::vector<std::string>{"1.ini"});
}

TEST_F(LocalFileSystemTest, WriteIntoMissingFolderCreatesNothing) {
    LocalFileSystem files(dir_);
    EXPECT_FALSE(files.write_file(dir_ + "\\Zorvane配置文件\\1.ini", bytes("page")));
    EXPECT_TRUE(fs::is_empty(root_));
}

// A write that cannot happen leaves the old file and no temporary beside it.
TEST_F(LocalFileSystemTest, FailedWriteLeavesNothingBehind) {
    LocalFileSystem files(dir_);
    fs::create_directory(root_ / "1.ini");
    EXPECT_FALSE(files.write_file(dir_ + "\\1.ini", bytes("page")));
    EXPECT_TRUE(fs::is_directory(root_ / "1.ini"));
    EXPECT_FALSE(files.write_file(dir_ + "\\", bytes("page")));
    EXPECT_EQ(names_in(root_), std::vector<std::string>{"1.ini"});
}

// The disk fills up in the middle of a page: the old page must survive whole.
// A file size limit makes the write fail part way, also for root.
TEST_F(LocalFileSystemTest, WriteCutShortKeepsTheOldPage) {
    LocalFileSystem files(dir_);
    const ByteBuffer old_page = bytes("\r\n|600000|||");
    ASSERT_TRUE(files.write_file(dir_ + "\\1.ini", old_page));

    if (!test::FileSizeLimit::available()) {
        GTEST_SKIP() << "Windows has no per-process limit on the size of files";
    }
    {
        const test::FileSizeLimit limit(4096);
        EXPECT_FALSE(files.write_file(dir_ + "\\1.ini", ByteBuffer(100000, 'x')));
    }
    EXPECT_EQ(on_disk(root_ / "1.ini"), old_page);
    EXPECT_EQ(names_in(root_), std::vector<std::string>{"1.ini"});
}

TEST_F(LocalFileSystemTest, ReplacedFileKeepsPermissionsAndLinks) {
    if (test::running_on_windows()) {
        GTEST_SKIP() << "permission bits and symbolic links of this kind are POSIX matters";
    }
    LocalFileSystem files(dir_);
    ASSERT_TRUE(files.write_file(dir_ + "\\real.ini", bytes("old")));
    fs::permissions(root_ / "real.ini",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real.ini", root_ / "link.ini");

    ASSERT_TRUE(files.write_file(dir_ + "\\link.ini", bytes("new")));
    EXPECT_TRUE(fs::is_symlink(root_ / "link.ini"));
    EXPECT_EQ(on_disk(root_ / "real.ini"), bytes("new"));
    EXPECT_EQ(fs::status(root_ / "real.ini").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Windows keeps a read-only page as it is, however the save goes about it.
TEST_F(LocalFileSystemTest, ReadOnlyPageIsLeftAlone) {
    if (!test::running_on_windows()) {
        GTEST_SKIP() << "on Linux the permission bits decide, and root may write anyway";
    }
    LocalFileSystem files(dir_);
    ASSERT_TRUE(files.write_file(dir_ + "\\1.ini", bytes("old")));
    fs::permissions(root_ / "1.ini",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_FALSE(files.write_file(dir_ + "\\1.ini", bytes("new")));
    EXPECT_EQ(on_disk(root_ / "1.ini"), bytes("old"));
    EXPECT_EQ(names_in(root_), std::vector<std::string>{"1.ini"});
    fs::permissions(root_ / "1.ini", fs::perms::owner_write, fs::perm_options::add);
}

// Another program reads the page while it is saved. On Windows a plain
// rename fails when the target exists, and any rename while it is open; a
// reader that lets others replace the file gets the new page, one that does
// not keeps the old one, and the save fails without leaving anything behind.
// On Linux every reader keeps the old content it opened.
TEST_F(LocalFileSystemTest, PageIsReplacedWhileAnotherProgramReadsIt) {
    LocalFileSystem files(dir_);
    ASSERT_TRUE(files.create_folder(dir_ + "\\Zorvane配置文件"));
    const Text page = dir_ + "\\Zorvane配置文件\\1.ini";
    const fs::path on_disk_page = root_ / utf8(u8"Zorvane配置文件") / "1.ini";
    for (const bool shares_deleting : {true, false}) {
        SCOPED_TRACE(shares_deleting ? "the reader shares deleting" : "the reader does not");
        ASSERT_TRUE(files.write_file(page, bytes("old page")));
        const bool replaced = shares_deleting || !test::running_on_windows();
        {
            test::OpenReader reader(on_disk_page, shares_deleting);
            ASSERT_TRUE(reader.is_open());
            EXPECT_EQ(files.write_file(page, bytes("new page")), replaced);
            EXPECT_EQ(on_disk(on_disk_page), bytes(replaced ? "new page" : "old page"));
            const std::string seen = reader.read_rest();
            EXPECT_TRUE(seen == "old page" || seen == "new page") << seen;
        }
        EXPECT_EQ(names_in(on_disk_page.parent_path()), std::vector<std::string>{"1.ini"});
    }
    // Once the reader has gone, the page saves as ever.
    EXPECT_TRUE(files.write_file(page, bytes("later page")));
    EXPECT_EQ(on_disk(on_disk_page), bytes("later page"));
}

// A save killed at any moment leaves the old page or the new one, whole,
// and a temporary file that the next run's first save in that folder
// removes. Temporary files of a program that still runs are its own.
TEST_F(LocalFileSystemTest, SavesKilledHalfWayLeaveWholePagesAndNoDebris) {
    const fs::path loop = LocalFileSystem::native_path(LocalFileSystem::executable_directory()) /
                          ZORVANE_SAVE_LOOP_NAME;
    const fs::path page = root_ / "1.ini";
    const ByteBuffer pages[] = {test::saved_page(0), test::saved_page(1)};
    std::mt19937 random(12345);
    std::uint64_t killed = 0;
    bool debris = false;
    for (int kill = 0; kill < 40 && !(kill >= 10 && debris); ++kill) {
        std::error_code missing;
        const fs::file_time_type before = fs::last_write_time(page, missing);
        const auto saved_since = [&] {
            std::error_code error;
            const fs::file_time_type now = fs::last_write_time(page, error);
            return !error && now != before;
        };
        test::ChildProcess saver(loop, dir_);
        ASSERT_TRUE(saver.started()) << loop;
        // Once it saves, it is killed at some moment of its next saves.
        for (int wait = 0; wait < 2000 && !saved_since(); ++wait) {
            test::pause_milliseconds(5);
        }
        ASSERT_TRUE(saved_since()) << "the saver never saved";
        test::pause_milliseconds(static_cast<unsigned>(random() % 20));
        saver.kill();
        killed = saver.id();
        const ByteBuffer content = on_disk(page);
        ASSERT_TRUE(content == pages[0] || content == pages[1])
            << "a page of " << content.size() << " bytes after kill " << kill << "; "
            << testing::PrintToString(names_in(root_));
        debris = names_in(root_).size() > 1;
    }
    // A temporary file of a copy that still runs, and one of an ended one
    // for certain, whatever the kills left.
    test::ChildProcess running(loop, dir_ + "\\elsewhere");
    ASSERT_TRUE(running.started());
    const std::string running_file = ".zorvane-" + std::to_string(running.id()) + "-7.tmp";
    const std::string ended_file = ".zorvane-" + std::to_string(killed) + "-999999.tmp";
    std::ofstream(root_ / running_file) << "in use";
    std::ofstream(root_ / ended_file) << "left over";
    std::ofstream(root_ / ".zorvane-notes.tmp") << "not ours";

    LocalFileSystem files(dir_);
    ASSERT_TRUE(files.write_file(dir_ + "\\1.ini", bytes("next run")));
    EXPECT_EQ(on_disk(page), bytes("next run"));
    std::vector<std::string> expected{".zorvane-notes.tmp", "1.ini", running_file};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(root_), expected);
}

TEST(LocalFileSystem, ExecutableDirectoryHoldsTheRunningProgram) {
    const Text folder = LocalFileSystem::executable_directory();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    EXPECT_NE(folder.back(), '\\');
    EXPECT_TRUE(
        fs::exists(LocalFileSystem::native_path(folder + "\\" + ZORVANE_TEST_PROGRAM_NAME)));
}

} // namespace
} // namespace zorvane::core
