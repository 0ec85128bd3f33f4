/*
 * Reports the headroom as unavailable and runs no body, so tests that check for it skip.
 */
#include "support/memory_headroom.h"

namespace zorvane::test {

std::string memory_headroom_unavailable() {
    return "Windows has no fork: a child process cannot carry on from the test's state";
}

std::string run_within_headroom(std::size_t, const std::function<bool()>&) {
    return "unavailable";
}

} // namespace zorvane::test
