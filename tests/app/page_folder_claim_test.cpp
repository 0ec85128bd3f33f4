// One running copy per page folder: claims in this process, and in probes of
// their own (page_folder_claim_probe) where a copy's end, or a copy killed
// without cleaning up, is what matters.

#include "app/page_folder_claim.h"
#include "support/child_process.h"
#include "support/temporary_folder.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace zorvane::app {
namespace {

namespace fs = std::filesystem;

// Bounds for what another thread or process is waited for: generous, for a
// loaded machine; a test that passes waits far less.
constexpr auto patience = std::chrono::seconds(20);

// The requests that reach a holder, counted as they arrive on its thread.
class Requests {
public:
    std::function<void()> taker() {
        return [this] {
            const std::lock_guard lock(mutex_);
            ++count_;
            arrived_.notify_all();
        };
    }
    // Whether at least `count` requests arrive.
    bool reach(int count) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, patience, [&] { return count_ >= count; });
    }
    int count() {
        const std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    int count_ = 0;
};

class PageFolderClaimTest : public testing::Test {
protected:
    ~PageFolderClaimTest() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // A program directory of the test's own, made on first use.
    fs::path program_directory(const std::string& name) {
        const fs::path directory = root_ / name;
        fs::create_directories(directory);
        return directory;
    }
    static fs::path page_folder(const fs::path& directory) {
        return directory / std::u8string(u8"Zorvane配置文件");
    }

    // Starts a probe on a program directory; its report goes to a file of
    // its own.
    std::unique_ptr<test::ChildProcess> start_probe(const fs::path& directory,
                                                    const std::string& report) {
        const fs::path file = root_ / (report + ".txt");
        reports_[report] = file;
        const std::u8string utf8_directory = directory.u8string();
        const std::u8string utf8_file = file.u8string();
        return std::make_unique<test::ChildProcess>(
            ZORVANE_CLAIM_PROBE_PATH,
            std::vector<std::string>{std::string(utf8_directory.begin(), utf8_directory.end()),
                                     std::string(utf8_file.begin(), utf8_file.end())});
    }
    // Whether a probe's report comes to hold these lines.
    bool report_reads(const std::string& report, const std::string& lines) {
        const auto give_up = std::chrono::steady_clock::now() + patience;
        std::string text;
        while (std::chrono::steady_clock::now() < give_up) {
            std::ifstream in(reports_[report], std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (text == lines) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "report " << report << " reads \"" << text << "\"";
        return false;
    }

    const fs::path root_ = test::make_temporary_folder("zorvane-claim-");
    std::map<std::string, fs::path> reports_;
};

TEST_F(PageFolderClaimTest, ALaterClaimOnTheSameFolderAsksTheHolderInsteadOfHolding) {
    const fs::path pages = page_folder(program_directory("program"));
    PageFolderClaim first(pages);
    ASSERT_TRUE(first.holds());
    EXPECT_FALSE(first.handed_over());
    Requests requests;
    first.pass_requests_to(requests.taker());
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        const PageFolderClaim later(pages);
        EXPECT_TRUE(later.handed_over());
        EXPECT_FALSE(later.holds());
        EXPECT_TRUE(requests.reach(start));
    }
}

// However a path is spelt, one folder is one claim.
TEST_F(PageFolderClaimTest, EverySpellingOfOneFolderMeetsTheSameClaim) {
    const fs::path directory = program_directory("program");
    fs::create_directories(directory / "sub");
    const fs::path pages = page_folder(directory);
    struct Row {
        const char* name;
        fs::path spelling;
    };
    std::vector<Row> rows = {
        {"with a closing separator", pages / ""},
        {"through .", directory / "." / pages.filename()},
        {"through ..", directory / "sub" / ".." / pages.filename()},
    };
    // Windows has no relative path between two drives.
    if (const fs::path relative = fs::relative(pages); !relative.empty()) {
        rows.push_back({"relative to the working folder", relative});
    }
    std::error_code no_link;
    fs::create_directory_symlink(directory, root_ / "link", no_link);
    if (!no_link) {
        rows.push_back(
            {"through a link to the program directory", root_ / "link" / pages.filename()});
    }

    PageFolderClaim holder(pages);
    ASSERT_TRUE(holder.holds());
    Requests requests;
    holder.pass_requests_to(requests.taker());
    int asked = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(page_folder_key(row.spelling), page_folder_key(pages));
        const PageFolderClaim later(row.spelling);
        EXPECT_TRUE(later.handed_over());
        EXPECT_TRUE(requests.reach(++asked));
    }
}

TEST_F(PageFolderClaimTest, CopiesOnDifferentFoldersHoldSideBySide) {
    const fs::path first_pages = page_folder(program_directory("stick-a"));
    const fs::path second_pages = page_folder(program_directory("stick-b"));
    EXPECT_NE(page_folder_key(first_pages), page_folder_key(second_pages));
    const PageFolderClaim first(first_pages);
    const PageFolderClaim second(second_pages);
    EXPECT_TRUE(first.holds());
    EXPECT_TRUE(second.holds());

    // The same name in another case is the same folder exactly where the
    // file system says so (Windows), and another folder elsewhere.
    const fs::path directory = program_directory("Cased");
    const fs::path other_case = root_ / "cASED" / page_folder(directory).filename();
    std::error_code error;
    const bool same_folder = fs::equivalent(directory, root_ / "cASED", error);
    EXPECT_EQ(page_folder_key(page_folder(directory)) == page_folder_key(other_case), same_folder);
}

TEST_F(PageFolderClaimTest, RequestsThatCameWhileTheProgramStartedArePassedOnWhenItListens) {
    const fs::path pages = page_folder(program_directory("program"));
    PageFolderClaim holder(pages);
    ASSERT_TRUE(holder.holds());
    EXPECT_TRUE(PageFolderClaim(pages).handed_over());
    Requests requests;
    holder.pass_requests_to(requests.taker());
    EXPECT_TRUE(requests.reach(1));

    // Once the passing has stopped, nothing more comes.
    holder.pass_requests_to({});
    const int passed = requests.count();
    EXPECT_TRUE(PageFolderClaim(pages).handed_over());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(requests.count(), passed);
}

TEST_F(PageFolderClaimTest, AFolderGivenFreeCanBeClaimedAgain) {
    const fs::path pages = page_folder(program_directory("program"));
    { const PageFolderClaim first(pages); }
    const PageFolderClaim second(pages);
    EXPECT_TRUE(second.holds());
    EXPECT_FALSE(second.handed_over());
}

// Copies in processes of their own: one holds, the next asks it and ends;
// killed without a chance to clean up, the holder leaves the folder free.
TEST_F(PageFolderClaimTest, AHolderInAnotherProcessIsAskedAndWhenKilledBlocksNothing) {
    const fs::path directory = program_directory("program");
    const std::unique_ptr<test::ChildProcess> holder = start_probe(directory, "holder");
    ASSERT_TRUE(report_reads("holder", "held\n"));

    {
        const PageFolderClaim later(page_folder(directory));
        EXPECT_TRUE(later.handed_over());
    }
    EXPECT_TRUE(report_reads("holder", "held\nrequest\n"));
    const std::unique_ptr<test::ChildProcess> asker = start_probe(directory, "asker");
    EXPECT_EQ(asker->wait_for_exit(patience), 0);
    EXPECT_TRUE(report_reads("asker", "handed over\n"));
    EXPECT_TRUE(report_reads("holder", "held\nrequest\nrequest\n"));

    holder->kill();
    PageFolderClaim next(page_folder(directory));
    EXPECT_TRUE(next.holds());
    Requests requests;
    next.pass_requests_to(requests.taker());
    const std::unique_ptr<test::ChildProcess> after = start_probe(directory, "after");
    EXPECT_EQ(after->wait_for_exit(patience), 0);
    EXPECT_TRUE(report_reads("after", "handed over\n"));
    EXPECT_TRUE(requests.reach(1));
}

TEST_F(PageFolderClaimTest, AProcessOnAnotherFolderHoldsItsOwn) {
    const fs::path ours = program_directory("ours");
    const PageFolderClaim claim(page_folder(ours));
    ASSERT_TRUE(claim.holds());
    const std::unique_ptr<test::ChildProcess> other =
        start_probe(program_directory("theirs"), "other");
    EXPECT_TRUE(report_reads("other", "held\n"));
}

} // namespace
} // namespace zorvane::app
