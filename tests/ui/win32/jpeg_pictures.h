#pragma once

// The JPEGs of assets/, for the Win32 layer's tests, which compare them with
// the bitmaps the program shows.

#include "core/text.h"

namespace zorvane::ui::test {

core::ByteBuffer floating_background_jpeg();
core::ByteBuffer label_strip_jpeg();

} // namespace zorvane::ui::test
