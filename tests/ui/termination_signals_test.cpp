// SIGTERM and SIGHUP reach the event loop as a readable pipe, not as the end
// of the process, for as long as they are caught.

#include "ui/termination_signals.h"

#include <csignal>

#include <gtest/gtest.h>
#include <poll.h>

namespace zorvane::ui {
namespace {

bool readable(int descriptor) {
    pollfd watched = {descriptor, POLLIN, 0};
    return ::poll(&watched, 1, 0) == 1;
}

TEST(TerminationSignals, ComeThroughThePipeWhileCaught) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        {
            TerminationSignals signals;
            ASSERT_GE(signals.descriptor(), 0);
            EXPECT_FALSE(readable(signals.descriptor()));
            EXPECT_FALSE(signals.take());

            ASSERT_EQ(std::raise(signal), 0);
            ASSERT_EQ(std::raise(signal), 0);
            EXPECT_TRUE(readable(signals.descriptor()));
            EXPECT_TRUE(signals.take()) << "two signals, taken at once";
            EXPECT_FALSE(readable(signals.descriptor()));
            EXPECT_FALSE(signals.take());
        }
        // Afterwards the signal does what it did before: here, it is ignored.
        const auto before = std::signal(signal, SIG_IGN);
        { const TerminationSignals again; }
        EXPECT_EQ(std::signal(signal, before), SIG_IGN);
    }
}

} // namespace
} // namespace zorvane::ui
