/*
 * Checks, slot by slot, the control names that slot_controls() hands out: each slot's timer, taken
 * from a fixed list, and seven boxes and labels whose names end in the slot number.
 */
#include "main_window/controls.h"

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

namespace zorvane::main_window {
namespace {

TEST(SlotControls, NameEachSlotsControlsAndTimer) {
    // The timer numbers skip 4 and 5, so slot 4 takes 时钟6 and slot 8 takes 时钟10.
    const char* timers[] = {"时钟1", "时钟2", "时钟3", "时钟6",
                            "时钟7", "时钟8", "时钟9", "时钟10"};
    for (int n = 1; n <= slot_count; ++n) {
        SCOPED_TRACE(n);
        const SlotControls& slot = slot_controls()[static_cast<std::size_t>(n - 1)];
        const std::string digit = std::to_string(n);
        EXPECT_EQ(slot.timer, timers[n - 1]);
        EXPECT_EQ(slot.code_box, "代码" + digit);
        EXPECT_EQ(slot.shares_box, "股票数量" + digit);
        EXPECT_EQ(slot.cost_box, "成本" + digit);
        EXPECT_EQ(slot.name_label, "股票" + digit);
        EXPECT_EQ(slot.price_label, "现价" + digit);
        EXPECT_EQ(slot.change_label, "涨跌" + digit);
        EXPECT_EQ(slot.profit_label, "收益" + digit);
    }
}

} // namespace
} // namespace zorvane::main_window
