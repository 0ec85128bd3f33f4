/*
 * Reads the steady clock from CLOCK_MONOTONIC.
 */
#include "core/clock.h"

#include <time.h>

namespace zorvane::core {

std::int64_t SteadyClock::now() const {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Truncates: 2 s and 999999999 ns give 2999.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

} // namespace zorvane::core
