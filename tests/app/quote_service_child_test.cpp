// The local quote service as a child of the program: it goes with the
// program however the program ends, and takes the demo folder along.

#include "app/quote_service_child.h"
#include "support/temporary_program_directory.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorvane::app {
namespace {

namespace fs = std::filesystem;

bool listening(int port) {
    const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected =
        ::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(connection);
    return connected;
}

// Waits up to five seconds for the service and the folder to be gone.
bool gone(int port, const fs::path& folder) {
    // 500 rounds 10 ms apart make up the five seconds, and a round counts only if the port refuses
    // and the folder is missing at the same time.
    for (int i = 0; i < 500; ++i) {
        if (!listening(port) && !fs::exists(folder)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The four ways the service's parent ends: leaving the scope so the QuoteServiceChild destructor
// runs, _Exit with no destructors or exit handlers, SIGKILL, and a segmentation fault.
enum class End { destroyed, exit_at_once, killed, crashed };

TEST(QuoteServiceChild, EndsWithItsParentAndRemovesTheDemoFolder) {
    struct Row {
        const char* name;
        End end;
    };
    const Row rows[] = {{"destroyed", End::destroyed},
                        {"_Exit", End::exit_at_once},
                        {"kill -9", End::killed},
                        {"crash", End::crashed}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a scratch directory of its own. The demo folder lies inside it, so the
        // check at the end can tell the folder's removal apart from the scratch directory's.
        const test::TemporaryProgramDirectory scratch;
        const fs::path folder = fs::path(scratch.directory()) / "zorvane-demo-test";
        fs::create_directories(folder / "pages");
        // report carries the port from the forked parent to the test. go holds the parent until
        // the test has looked at the service. O_CLOEXEC keeps these ends out of the service's
        // process across exec.
        int report[2];
        int go[2];
        ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);

        // The parent of the service is a child of this test, ended as the row says.
        const pid_t parent = ::fork();
        ASSERT_GE(parent, 0);
        if (parent == 0) {
            ::close(report[0]);
            ::close(go[1]);
            {
                const QuoteServiceChild child(ZORVANE_QUOTE_SERVICE_PATH,
                                              {"--watch-stdin", "--clean-up", folder.string()});
                const int port = child.port();
                char ready = 0;
                // The port goes out first, then the parent blocks until the test's byte arrives;
                // if either step fails it ends with code 3 before any row's ending.
                if (::write(report[1], &port, sizeof port) != sizeof port ||
                    ::read(go[0], &ready, 1) != 1) {
                    std::_Exit(3);
                }
                // destroyed only breaks, so the child goes out of scope and its destructor runs
                // before the _Exit below. The breaks after raise are not reached, since neither
                // signal returns.
                switch (row.end) {
                case End::destroyed:
                    break;
                case End::exit_at_once:
                    std::_Exit(0);
                case End::killed:
                    ::raise(SIGKILL);
                    break;
                case End::crashed:
                    // With the default action restored, the process dies of the signal rather than
                    // in any handler installed earlier.
                    std::signal(SIGSEGV, SIG_DFL);
                    ::raise(SIGSEGV);
                    break;
                }
            }
            // _Exit keeps the forked copy from returning into the test framework and running the
            // remaining tests a second time.
            std::_Exit(0);
        }
        ::close(report[1]);
        ::close(go[0]);
        int port = 0;
        // If the parent ended before writing, read sees end of file and returns 0, because the
        // test closed its own write end above.
        const bool told = ::read(report[0], &port, sizeof port) == sizeof port;
        ::close(report[0]);
        // The service serves while its parent lives.
        const bool served = told && listening(port);
        const bool kept = fs::is_directory(folder / "pages");
        // The byte releases the parent into the ending its row names; everything above was checked
        // while it still waited.
        const bool sent = ::write(go[1], "x", 1) == 1;
        ::close(go[1]);
        int status = 0;
        ::waitpid(parent, &status, 0);
        ASSERT_TRUE(told && sent);
        EXPECT_TRUE(served);
        EXPECT_TRUE(kept);
        EXPECT_TRUE(gone(port, folder)) << "the service on port " << port << " outlived its parent";
        // The clean-up removes the demo folder alone; the program directory holding the page
        // folder must survive it.
        EXPECT_TRUE(fs::is_directory(scratch.page_folder().parent_path()));
    }
}

TEST(QuoteServiceChild, ReportsAServiceThatDoesNotStart) {
    // A program file that does not exist makes the constructor throw std::runtime_error.
    EXPECT_THROW(QuoteServiceChild("/nonexistent/zorvane-quote-service", {}), std::runtime_error);
    // It starts, but refuses its arguments and tells no port.
    EXPECT_THROW(QuoteServiceChild(ZORVANE_QUOTE_SERVICE_PATH, {"--no-such-option"}),
                 std::runtime_error);
}

} // namespace
} // namespace zorvane::app
