#pragma once

// Where logic reads the time when it must know how long ago something
// happened. The program uses the machine's steady clock; tests use a clock
// that moves only when told (the simulated window layer's).

#include <cstdint>

namespace zorvane::core {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since a fixed point of this clock; never goes back.
    virtual std::int64_t now() const = 0;
};

// The machine's steady clock, unaffected by changes of the wall clock.
class SteadyClock final : public Clock {
public:
    std::int64_t now() const override;
};

} // namespace zorvane::core
