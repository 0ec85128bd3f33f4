/*
 * Reads the steady clock from GetTickCount64, already milliseconds since system start.
 */
#include "core/clock.h"

#include <windows.h>

namespace zorvane::core {

std::int64_t SteadyClock::now() const {
    return static_cast<std::int64_t>(GetTickCount64());
}

} // namespace zorvane::core
