#pragma once

// Runs a piece of a test in a child process whose address space may grow by a
// set number of bytes at most (RLIMIT_AS), so that a test can hold code to a
// memory bound without timing anything. The parent only waits and reads the
// outcome; nothing in it changes. Linux only (memory_headroom_posix.cpp):
// Windows cannot fork a process nor limit a part of one.
//
//   EXPECT_EQ(test::run_within_headroom(8 << 20, [&] { return load() == want; }), "ok");

#include <cstddef>
#include <functional>
#include <string>

namespace zorvane::test {

// Whether the address space can be limited here: not under the sanitizers,
// and not on Windows.
bool address_space_limit_works();

// "ok" when body gave true with at most `headroom` bytes more address space
// than the process had when it started body; otherwise what went wrong: "wrong
// result", "out of memory", "exception", "killed by signal N", "no child" or,
// where the limit does not work, "no limit".
std::string run_within_headroom(std::size_t headroom, const std::function<bool()>& body);

} // namespace zorvane::test
