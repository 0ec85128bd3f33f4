#pragma once

// The pictures of assets/ as PNG, for the Win32 layer's tests, which compare
// them with the bitmaps the program shows.

#include "core/text.h"

namespace zorvane::ui::test {

core::ByteBuffer floating_background_png();
core::ByteBuffer label_strip_png();

} // namespace zorvane::ui::test
