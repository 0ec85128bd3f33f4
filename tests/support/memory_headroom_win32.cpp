#include "support/memory_headroom.h"

namespace zorvane::test {

// Windows has no fork, and its memory limits (job objects) bound whole
// processes, not a part of one.
bool address_space_limit_works() {
    return false;
}

std::string run_within_headroom(std::size_t, const std::function<bool()>&) {
    return "no limit";
}

} // namespace zorvane::test
