// The real layers' one handler at a time: what is delivered while a handler
// runs waits for it, and ticks of one timer merge.

#include "ui/handler_gate.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zorvane::ui {
namespace {

using ::testing::ElementsAre;

class HandlerGateTest : public ::testing::Test {
protected:
    // An event that notes its name when it runs.
    std::function<void()> note(std::string name) {
        return [this, name] { ran_.push_back(name); };
    }

    int wake_ups_ = 0;
    HandlerGate gate_{[this] { ++wake_ups_; }};
    std::vector<std::string> ran_;
    const int clock_ = 0; // a timer, as a merge key
    const int other_clock_ = 0;
};

TEST_F(HandlerGateTest, WhatComesDuringAHandlerRunsAfterItTicksMerged) {
    gate_.deliver(nullptr, [this] {
        gate_.deliver(&clock_, note("tick"));
        gate_.deliver(nullptr, note("click"));
        gate_.deliver(&clock_, note("tick again"));
        gate_.deliver(&other_clock_, note("other tick"));
        ran_.push_back("handler done");
    });
    EXPECT_EQ(wake_ups_, 1);
    gate_.release();
    EXPECT_THAT(ran_, ElementsAre("handler done", "tick", "click", "other tick"));
}

// A timer's tick that runs while one of its is held (fallen due inside a
// handler, the rest of its round put off) is the one tick: the held one
// does not follow it, while what other events are held still do.
TEST_F(HandlerGateTest, ATickThatRunsTakesThePlaceOfTheOneHeldForItsTimer) {
    gate_.deliver(nullptr, [this] {
        gate_.deliver(&clock_, note("held tick"));
        gate_.deliver(&other_clock_, note("other tick"));
        gate_.deliver(nullptr, note("click"));
    });
    gate_.deliver(&clock_, note("tick"));
    gate_.release();
    EXPECT_THAT(ran_, ElementsAre("tick", "other tick", "click"));
}

} // namespace
} // namespace zorvane::ui
