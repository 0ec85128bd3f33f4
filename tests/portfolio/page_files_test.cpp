#include "main_window/controls.h"
#include "portfolio/page_files.h"
#include "support/huge_pages.h"
#include "support/main_screen.h"
#include "support/memory_headroom.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zorvane::portfolio {
namespace {

using test::MainScreen;
using test::page_file_bytes;

// "|" repeated n times.
std::string bars(int n) {
    return std::string(static_cast<std::size_t>(n), '|');
}

// Distinct texts for the 24 boxes, as the user could have typed them.
std::vector<std::string> sample_fields() {
    std::vector<std::string> fields;
    for (int slot = 1; slot <= 8; ++slot) {
        fields.push_back("60000" + std::to_string(slot));
    }
    for (int slot = 1; slot <= 8; ++slot) {
        fields.push_back(std::to_string(slot * 100));
    }
    for (int slot = 1; slot <= 8; ++slot) {
        fields.push_back(std::to_string(slot) + ".5");
    }
    return fields;
}

void fill_boxes(MainScreen& main, const std::vector<std::string>& fields) {
    for (std::size_t k = 0; k < fields.size(); ++k) {
        main.set_text(main_window::page_field_boxes()[k], fields[k]);
    }
}

std::vector<std::string> box_texts(const MainScreen& main) {
    std::vector<std::string> texts;
    for (const Text& box : main_window::page_field_boxes()) {
        texts.push_back(main.text(box));
    }
    return texts;
}

TEST(PageFieldBoxes, AreCodesThenSharesThenCosts) {
    const auto& boxes = main_window::page_field_boxes();
    EXPECT_EQ(boxes[0], "代码1");
    EXPECT_EQ(boxes[7], "代码8");
    EXPECT_EQ(boxes[8], "股票数量1");
    EXPECT_EQ(boxes[15], "股票数量8");
    EXPECT_EQ(boxes[16], "成本1");
    EXPECT_EQ(boxes[23], "成本8");
}

TEST(PageFilePath, JoinsProgramDirectoryFolderNameAndExtension) {
    MainScreen main;
    const Text dir = main.files.program_directory();
    EXPECT_EQ(page_file_path(main.files, "1"), dir + "\\Zorvane配置文件\\1.ini");
    EXPECT_EQ(page_file_path(main.files, ""), dir + "\\Zorvane配置文件\\.ini");
    EXPECT_EQ(page_file_path(main.files, " 07 "), dir + "\\Zorvane配置文件\\ 07 .ini");
    EXPECT_EQ(page_folder_path(main.files), dir + "\\Zorvane配置文件\\");
}

TEST(SavePage, WritesTheFileByteForByte) {
    struct Row {
        const char* name;
        std::vector<std::string> fields; // the 24 boxes, empty when not given
        std::string bytes;
    };
    std::vector<std::string> slot_one(24);
    slot_one[0] = "600000";
    slot_one[8] = "1000";
    slot_one[16] = "9.5";
    const Row rows[] = {
        {"empty page: CR LF and 25 bars", std::vector<std::string>(24), "\r\n" + bars(25)},
        {"slot 1 only", slot_one, "\r\n|600000" + bars(8) + "1000" + bars(8) + "9.5" + bars(8)},
        {"every box", sample_fields(), page_file_bytes(sample_fields())},
        // Texts as typed or set: leading zeros, unnormalised numbers, spaces, GBK.
        {"texts exactly as they stand",
         {"000001", "", "", "", "",     "", "", "", " 7 ", "", "", "",
          "",       "", "", "", "9.50", "", "", "", "",    "", "", "中文"},
         page_file_bytes({"000001", "", "", "", "",     "", "", "", " 7 ", "", "", "",
                          "",       "", "", "", "9.50", "", "", "", "",    "", "", "中文"})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MainScreen main;
        fill_boxes(main, row.fields);
        EXPECT_TRUE(save_page(main.screen, main.pages));
        EXPECT_EQ(main.page_file("1"), row.bytes);
    }
    EXPECT_EQ(std::string("\r\n" + bars(25)).size(), 27u);
    EXPECT_EQ(rows[1].bytes.size(), 40u);
}

TEST(SavePage, NamesTheFileAfterThePageNumberBoxUnchanged) {
    for (const char* name : {"1", "abc", "", "07", " 2", "中"}) {
        SCOPED_TRACE(name);
        MainScreen main;
        main.set_text("编辑框1", name);
        EXPECT_TRUE(save_page(main.screen, main.pages));
        EXPECT_EQ(main.page_file(name), "\r\n" + bars(25));
    }
}

TEST(SavePage, ReplacesTheWholeFile) {
    MainScreen main;
    main.write_page_file("1", std::string(500, 'x'));
    main.set_text("代码1", "600000");
    save_page(main.screen, main.pages);
    EXPECT_EQ(main.page_file("1"), "\r\n|600000" + bars(24));
}

TEST(SavePage, WithoutThePageFolderWritesNothingAndLoadChangesNothing) {
    MainScreen main(main_window::description(), false);
    main.set_text("代码1", "600000");
    EXPECT_FALSE(save_page(main.screen, main.pages));
    EXPECT_FALSE(std::filesystem::exists(main.page_folder()));

    main.set_text("代码1", "000002");
    load_page(main.screen, main.pages);
    EXPECT_EQ(main.text("代码1"), "000002");
    EXPECT_TRUE(main.screen.faults().empty());
}

// A "|" pasted into a box would end its field in the file and shift every
// later field by one box on loading; it is left out when saving instead.
TEST(SavePage, LeavesOutABarInsideAFieldSoThatEveryFieldLoadsIntoItsOwnBox) {
    MainScreen main;
    fill_boxes(main, sample_fields());
    ASSERT_TRUE(main.screen.erase_text(MainScreen::ref("代码1")));
    ASSERT_TRUE(main.screen.paste_text(MainScreen::ref("代码1"), "6|0|00"));
    ASSERT_EQ(main.text("代码1"), "6|0|00");
    main.set_text("成本8", "|9.5|");
    save_page(main.screen, main.pages);

    std::vector<std::string> expected = sample_fields();
    expected[0] = "6000";
    expected[23] = "9.5";
    EXPECT_EQ(main.page_file("1"), page_file_bytes(expected));

    fill_boxes(main, std::vector<std::string>(24, "x"));
    load_page(main.screen, main.pages);
    EXPECT_EQ(box_texts(main), expected);
}

// In GBK a "|" byte can be the second byte of a character; that is no
// separator when the page is read back, so it stays.
TEST(SavePage, KeepsACharacterWhoseSecondByteIsABar) {
    MainScreen main;
    const std::string character = "\x81|";
    main.set_text("成本1", character + "1");
    save_page(main.screen, main.pages);
    EXPECT_EQ(main.page_file("1"), "\r\n|" + bars(16) + character + "1" + bars(8));

    main.set_text("成本1", "");
    load_page(main.screen, main.pages);
    EXPECT_EQ(main.text("成本1"), character + "1");
    EXPECT_EQ(main.text("成本2"), "");
}

TEST(LoadPage, FillsTheBoxesFromTheFileInTableOrder) {
    MainScreen main;
    main.write_page_file("1", page_file_bytes(sample_fields()));
    load_page(main.screen, main.pages);
    EXPECT_EQ(box_texts(main), sample_fields());
}

TEST(LoadPage, SetsTextsExactlyAsStoredWithoutNormalForms) {
    MainScreen main;
    std::vector<std::string> fields(24);
    fields[0] = "000001";
    fields[8] = "007";
    fields[16] = "9.50";
    fields[23] = "12.3456789";
    main.write_page_file("1", page_file_bytes(fields));
    load_page(main.screen, main.pages);
    EXPECT_EQ(box_texts(main), fields);
}

TEST(LoadPage, RoundTripsWhatWasSaved) {
    MainScreen main;
    fill_boxes(main, sample_fields());
    main.set_text("编辑框1", "abc");
    save_page(main.screen, main.pages);
    fill_boxes(main, std::vector<std::string>(24));
    load_page(main.screen, main.pages);
    EXPECT_EQ(box_texts(main), sample_fields());
}

TEST(LoadPage, LeavesLabelsAlone) {
    MainScreen main;
    main.set_caption("股票1", "A");
    main.set_colour("股票1", ui::green);
    main.write_page_file("1", "\r\n" + bars(25));
    load_page(main.screen, main.pages);
    EXPECT_EQ(main.caption("股票1"), "A");
    EXPECT_EQ(main.colour("股票1"), ui::green);
    EXPECT_EQ(main.caption("现价2"), "现价");
}

TEST(LoadPage, TakesWhatTheFileGivesAndLeavesTheRest) {
    const std::vector<std::string> before = sample_fields();
    std::vector<std::string> first_three = before;
    first_three[0] = "a";
    first_three[1] = "b";
    first_three[2] = "";
    std::vector<std::string> first_only = before;
    first_only[0] = "600000";
    std::vector<std::string> emptied(24);
    std::vector<std::string> shifted(24);
    shifted[0] = "x";

    struct Row {
        const char* name;
        bool file_exists;
        std::string bytes;
        std::vector<std::string> after;
    };
    const Row rows[] = {
        {"no file", false, "", before},
        {"empty file", true, "", before},
        {"a file that begins with a zero byte", true, std::string("\0\r\n|1|", 6), before},
        {"only CR LF: one item", true, "\r\n", before},
        {"a file cut short fills the boxes it has items for", true, "\r\n|a|b||", first_three},
        {"a zero byte ends the text there", true, std::string("\r\n|600000|\0|1000|", 17),
         first_only},
        {"an empty page empties every box", true, "\r\n" + bars(25), emptied},
        {"without the leading CR LF", true, "|x" + bars(24), shifted},
        {"anything before the first bar is ignored", true, "junk\n|x" + bars(24), shifted},
        {"items after the 25th are ignored", true, "\r\n|x" + bars(24) + "y|z|", shifted},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MainScreen main;
        if (row.file_exists) {
            main.write_page_file("1", row.bytes);
        }
        fill_boxes(main, before);
        load_page(main.screen, main.pages);
        EXPECT_EQ(box_texts(main), row.after);
    }
}

// Page files far larger than a page. Reading stops where field 24 ends and
// keeps nothing of what stands before the first bar, so a load costs what the
// fields hold plus one read piece, whatever the file's size. Each file is a
// head, a filler repeated to 32 MiB, and a tail; the load runs in a child
// process that may grow by 8 MiB at most, a quarter of the file.
TEST(LoadPage, ReadsNoFurtherThanThePageReachesHoweverLargeTheFile) {
    if (!test::memory_headroom_works()) {
        GTEST_SKIP() << test::memory_headroom_unavailable();
    }
    constexpr std::size_t file_size = std::size_t{32} << 20;
    constexpr std::size_t headroom = std::size_t{8} << 20;
    const std::vector<std::string> before = sample_fields();
    std::vector<std::string> long_first = sample_fields();
    long_first[0] = std::string(40000, '7');
    std::vector<std::string> long_last = sample_fields();
    long_last[23] = std::string(40000, '9');

    struct Row {
        const char* name;
        std::string head;
        std::string filler;
        std::string tail;
        std::vector<std::string> after;
    };
    const Row rows[] = {
        {"bars only: an empty page", "", "|", "", std::vector<std::string>(24)},
        {"a page and then more items", page_file_bytes(before), "x|", "", before},
        {"a page after a long text before the first bar", "", "x", page_file_bytes(before), before},
        {"a field of 40,000 bytes, whole", page_file_bytes(long_first), "|", "", long_first},
        {"the last field of 40,000 bytes, whole", page_file_bytes(long_last), "y|", "", long_last},
        // Every bar is the second byte of a character: one item, nothing to load.
        {"no bar outside a character", "", "\x81|", "", sample_fields()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MainScreen main;
        test::write_large_file(main.page_path("1"), row.head, row.filler, file_size, row.tail);
        ASSERT_GE(std::filesystem::file_size(main.page_path("1")), file_size);
        fill_boxes(main, before);
        EXPECT_EQ(test::run_within_headroom(headroom,
                                            [&] {
                                                load_page(main.screen, main.pages);
                                                return box_texts(main) == row.after;
                                            }),
                  "ok");
    }
}

TEST(ReadPageClicked, LoadsThePageNamedByTheBox) {
    MainScreen main;
    main.write_page_file("7", page_file_bytes(sample_fields()));
    main.set_text("编辑框1", "7");
    read_page_clicked(main.screen, main.pages);
    EXPECT_EQ(box_texts(main), sample_fields());

    // A page without a file changes neither boxes nor labels.
    main.set_text("编辑框1", "8");
    main.set_caption("收益3", "12.5");
    read_page_clicked(main.screen, main.pages);
    EXPECT_EQ(box_texts(main), sample_fields());
    EXPECT_EQ(main.caption("收益3"), "12.5");
}

// The box tells the truth: a page that could not be written is no success.
TEST(SavePageClicked, SaysWhetherThePageWasSaved) {
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "with the page folder" : "without the page folder");
        MainScreen main(main_window::description(), folder);
        main.set_text("代码1", "600000");
        main.screen.answer_next_message(ui::MessageAnswer::ok);
        save_page_clicked(main.screen, main.pages);

        ASSERT_EQ(main.screen.messages().size(), 1u);
        const ui::MessageRecord& box = main.screen.messages()[0];
        EXPECT_EQ(box.text, folder ? "保存成功！" : "保存失败！");
        EXPECT_EQ(box.caption, "提示！");
        EXPECT_EQ(box.flags, ui::message_ok);
        EXPECT_EQ(main.page_exists("1"), folder);
        if (folder) {
            EXPECT_EQ(main.page_file("1"), "\r\n|600000" + bars(24));
        }
    }
}

// A page whose file was there but could not be read when it was loaded: the
// grid never showed that file, so a save writes over it only where it would
// lose nothing of it.
TEST(SavePage, WritesOverAFileItCouldNotReadOnlyWhereNothingOfItIsLost) {
    std::vector<std::string> holdings(24);
    holdings[0] = "600000";
    holdings[1] = "000001";
    holdings[8] = "100";
    holdings[9] = "200";
    std::vector<std::string> more = holdings;
    more[2] = "600036";
    more[10] = "300";
    std::vector<std::string> other = holdings;
    other[8] = "150";
    struct Row {
        const char* name;
        std::optional<std::string> file; // none: the file has gone meanwhile
        std::vector<std::string> grid;
        bool written;
    };
    const Row rows[] = {
        {"its holdings, not in the grid", page_file_bytes(holdings), {}, false},
        {"its holdings, one field other in the grid", page_file_bytes(holdings), other, false},
        {"its holdings, each in the grid with more", page_file_bytes(holdings), more, true},
        {"the same page as the grid", page_file_bytes(holdings), holdings, true},
        {"an empty page", page_file_bytes({}), holdings, true},
        {"an empty file", "", holdings, true},
        {"gone", std::nullopt, holdings, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MainScreen main;
        if (row.file) {
            main.write_page_file("1", *row.file);
        }
        main.pages.note_loaded("1", core::ReadResult::unreadable);
        fill_boxes(main, row.grid);
        EXPECT_EQ(save_page(main.screen, main.pages), row.written);
        if (row.written) {
            EXPECT_EQ(main.page_file("1"), page_file_bytes(row.grid));
            EXPECT_FALSE(main.pages.held_unread("1"));
        } else {
            EXPECT_EQ(main.page_file("1"), *row.file);
            EXPECT_TRUE(main.pages.held_unread("1"));
        }
        EXPECT_TRUE(main.screen.messages().empty()) << "save_page itself says nothing";
    }
}

// A folder in the file's place cannot be read on any system: the page is
// held from its loading until its file has been read into the grid. Other
// pages save as ever meanwhile.
TEST(LoadPage, HoldsAPageWhoseFileCannotBeReadUntilItIsRead) {
    MainScreen main;
    std::filesystem::create_directory(main.page_path("1"));
    main.write_page_file("2", page_file_bytes({"000002"}));
    load_page(main.screen, main.pages);
    EXPECT_TRUE(main.pages.held_unread("1"));

    main.set_text("代码1", "600000");
    EXPECT_FALSE(save_page(main.screen, main.pages));
    EXPECT_TRUE(std::filesystem::is_directory(main.page_path("1")));

    // The page beside it is read and saved as ever.
    main.set_text("编辑框1", "2");
    load_page(main.screen, main.pages);
    EXPECT_FALSE(main.pages.held_unread("2"));
    main.set_text("股票数量1", "500");
    EXPECT_TRUE(save_page(main.screen, main.pages));
    EXPECT_EQ(main.page_file("2"), page_file_bytes({"000002", "", "", "", "", "", "", "", "500"}));

    // The folder gives way to a file with holdings: still not written over,
    // until it has been loaded into the grid.
    main.set_text("编辑框1", "1");
    std::filesystem::remove(main.page_path("1"));
    main.write_page_file("1", page_file_bytes({"600036"}));
    EXPECT_FALSE(save_page(main.screen, main.pages));
    EXPECT_EQ(main.page_file("1"), page_file_bytes({"600036"}));
    load_page(main.screen, main.pages);
    EXPECT_FALSE(main.pages.held_unread("1"));
    EXPECT_EQ(main.text("代码1"), "600036");
    main.set_text("代码2", "000001");
    EXPECT_TRUE(save_page(main.screen, main.pages));
    EXPECT_EQ(main.page_file("1"), page_file_bytes({"600036", "000001"}));
}

// Page files of several megabytes in every shape: what the grid takes from
// one is saved again byte for byte; what a page does not hold (text before
// the first bar, items beyond the 24th field) is not.
TEST(SavePage, GivesBackTheBytesOfHugePagesOfEveryShape) {
    constexpr std::size_t size = std::size_t{3} << 20;
    for (const test::HugePageShape& shape : test::huge_page_shapes()) {
        SCOPED_TRACE(shape.name);
        MainScreen main;
        test::write_huge_page(main.page_path("1"), shape, size);
        const std::string original = main.page_file("1");
        ASSERT_GE(original.size(), size - 27 - 24 * shape.unit.size());
        load_page(main.screen, main.pages);
        ASSERT_TRUE(save_page(main.screen, main.pages));
        EXPECT_TRUE(main.page_file("1") ==
                    (test::huge_page_saves_whole(shape) ? original : page_file_bytes({})))
            << main.page_file("1").size() << " bytes";
        EXPECT_TRUE(main.screen.faults().empty());
    }
}

// The grid is saved a field at a time: neither the page's bytes nor a copy of
// the grid is held whole while the file is written.
TEST(SavePage, HoldsAtMostOneFieldBesideTheGrid) {
    if (!test::memory_headroom_works()) {
        GTEST_SKIP() << test::memory_headroom_unavailable();
    }
    MainScreen main;
    fill_boxes(main, std::vector<std::string>(24, std::string(std::size_t{2} << 20, '7')));
    const std::string expected =
        page_file_bytes(std::vector<std::string>(24, std::string(std::size_t{2} << 20, '7')));
    EXPECT_EQ(test::run_within_headroom(std::size_t{12} << 20,
                                        [&] { return save_page(main.screen, main.pages); }),
              "ok");
    save_page(main.screen, main.pages);
    EXPECT_TRUE(main.page_file("1") == expected);
}

} // namespace
} // namespace zorvane::portfolio
