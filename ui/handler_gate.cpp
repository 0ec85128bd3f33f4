/*
 * Lets a call run only when the handler nesting depth equals the depth at which the innermost
 * running loop started, and otherwise holds it. Calls with a merge key, the ticks, keep at most
 * one held entry per key. Held calls go back through deliver when release is called, and the
 * wake-up callback is asked once per pending round to bring that about.
 */
#include "ui/handler_gate.h"

#include <algorithm>
#include <utility>

namespace zorvane::ui {

HandlerGate::HandlerGate(std::function<void()> wake_up)
    : wake_up_(std::move(wake_up)) {}

void HandlerGate::deliver(const void* merge_key, std::function<void()> call) {
    // Inside a handler, unless a NestedLoop opened at this depth, the call waits; a keyed call
    // whose key is already held is dropped, the older held call standing for it.
    if (depth_ != loop_depths_.back()) {
        const bool merged =
            merge_key && std::any_of(held_.begin(), held_.end(),
                                     [&](const Held& h) { return h.merge_key == merge_key; });
        if (!merged) {
            held_.push_back({merge_key, std::move(call)});
        }
        return;
    }
    if (merge_key) {
        // A keyed call about to run supersedes any held call with the same key.
        std::erase_if(held_, [&](const Held& h) { return h.merge_key == merge_key; });
    }
    ++depth_;
    // Leave restores depth_ even when call throws.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{depth_};
    call();
    if (!held_.empty()) {
        ask_for_release();
    }
}

void HandlerGate::release(bool ticks_too) {
    release_asked_ = false;
    std::deque<Held> now;
    // Without ticks_too, keyed calls stay held and only keyless ones are delivered again.
    if (ticks_too) {
        now.swap(held_);
    } else {
        std::deque<Held> ticks;
        for (Held& h : held_) {
            (h.merge_key ? ticks : now).push_back(std::move(h));
        }
        held_.swap(ticks);
    }
    for (Held& h : now) {
        deliver(h.merge_key, std::move(h.call));
    }
}

bool HandlerGate::holds_ticks() const {
    return std::any_of(held_.begin(), held_.end(), [](const Held& h) { return h.merge_key; });
}

void HandlerGate::ask_for_release() {
    if (release_asked_) {
        return;
    }
    release_asked_ = true;
    wake_up_();
}

HandlerGate::NestedLoop::NestedLoop(HandlerGate& gate)
    : gate_(gate) {
    gate_.loop_depths_.push_back(gate_.depth_);
}

HandlerGate::NestedLoop::~NestedLoop() {
    gate_.loop_depths_.pop_back();
    if (!gate_.held_.empty()) {
        gate_.ask_for_release();
    }
}

} // namespace zorvane::ui
