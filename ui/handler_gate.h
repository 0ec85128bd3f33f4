#pragma once

// One handler at a time, for the real window layers. A layer hands every
// event to deliver(): it runs at once when no handler is running (or only the
// one that opened the innermost message box or menu), otherwise it is held
// until that handler has returned. Held events with the same merge key
// collapse into one, which is how timer ticks missed meanwhile merge.
//
// The gate cannot wait on its own: when something is held it asks the layer,
// through the wake-up it was made with, to call release() from the event
// queue once the current handler is done. A layer whose queue ranks timer
// messages below input and painting releases the other events first and the
// held ticks only once the input waiting meanwhile has been handled, as the
// system does with the ticks it merges itself.

#include <deque>
#include <functional>
#include <vector>

namespace zorvane::ui {

class HandlerGate {
public:
    explicit HandlerGate(std::function<void()> wake_up);

    // A merged event that runs now takes the place of one held under its
    // key, which then does not run again after it.
    void deliver(const void* merge_key, std::function<void()> call);
    // True while a handler of the innermost loop runs: what is delivered now
    // is held.
    bool busy() const { return depth_ != loop_depths_.back(); }
    // Runs what was held; the layer calls it from the queue after a wake-up.
    // Without ticks_too, merged events (timer ticks) stay held: the layer
    // releases them later, with ticks_too.
    void release(bool ticks_too = true);
    // Whether merged events are held.
    bool holds_ticks() const;

    // The nested loop of a message box or pop-up menu: handlers run behind it.
    class NestedLoop {
    public:
        explicit NestedLoop(HandlerGate& gate);
        ~NestedLoop();
        NestedLoop(const NestedLoop&) = delete;
        NestedLoop& operator=(const NestedLoop&) = delete;

    private:
        HandlerGate& gate_;
    };

private:
    void ask_for_release();

    struct Held {
        const void* merge_key;
        std::function<void()> call;
    };

    std::function<void()> wake_up_;
    // Handler depth, and the depth at which each nested loop was entered.
    // Events run only at the innermost loop's depth.
    int depth_ = 0;
    std::vector<int> loop_depths_{0};
    std::deque<Held> held_;
    bool release_asked_ = false;
};

} // namespace zorvane::ui
