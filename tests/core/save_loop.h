#pragma once

// The pages that the program zorvane_save_loop saves in turn, for ever, into
// "<folder>\1.ini" until it is killed: zorvane_save_loop <folder>. The folder
// is the logic's path; plain ASCII reads the same on either system.

#include "core/text.h"

namespace zorvane::test {

// Large enough that a kill often falls in the middle of a save.
inline core::ByteBuffer saved_page(unsigned turn) {
    return turn % 2 == 0 ? core::ByteBuffer(40000, 'a') : core::ByteBuffer(70000, 'b');
}

} // namespace zorvane::test
