#pragma once

// The pictures stored with the program, as the logic hands them on.

#include "core/text.h"

namespace zorvane::assets {

// The program's icon: an icon file (.ico) holding images of 256 (PNG-compressed),
// 128, 64, 48, 40, 32, 24, 20 and 16 pixels, the others 32-bit bitmaps.
core::ByteBuffer program_icon();

} // namespace zorvane::assets
