// A POSIX system without a file of its own here cannot tell the size of the
// process's address space, which the limit must be set above (Linux reads it
// from /proc/self/statm): nothing is run within a headroom.

#include "support/memory_headroom.h"

namespace zorvane::test {

std::string memory_headroom_unavailable() {
    return "the size of the process cannot be read on this system";
}

std::string run_within_headroom(std::size_t, const std::function<bool()>&) {
    return "unavailable";
}

} // namespace zorvane::test
