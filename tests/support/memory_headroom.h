#pragma once

// Runs a piece of a test in a child process whose address space may grow by a
// set number of bytes at most (RLIMIT_AS), so that a test can hold code to a
// memory bound without timing anything. The parent only waits and reads the
// outcome; nothing in it changes. The child carries on from the parent's
// state, which only fork gives: memory_headroom_<system>.cpp.
//
//   if (!test::memory_headroom_works()) GTEST_SKIP() << ...;
//   EXPECT_EQ(test::run_within_headroom(8 << 20, [&] { return load() == want; }), "ok");

#include <cstddef>
#include <functional>
#include <string>

namespace zorvane::test {

// Whether run_within_headroom can hold code to a bound here; when not, the
// reason, for the test's skip message.
std::string memory_headroom_unavailable();
inline bool memory_headroom_works() {
    return memory_headroom_unavailable().empty();
}

// "ok" when body gave true with at most `headroom` bytes more address space
// than the process had when it started body; otherwise what went wrong: "wrong
// result", "out of memory", "exception", "killed by signal N", "no child" or
// "unavailable".
std::string run_within_headroom(std::size_t headroom, const std::function<bool()>& body);

} // namespace zorvane::test
