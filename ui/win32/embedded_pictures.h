#pragma once

// The pictures of assets/ as bitmap files, compiled into the Win32 layer.

#include "core/text.h"

namespace zorvane::ui::win32 {

core::ByteBuffer floating_background_picture();
core::ByteBuffer label_strip_picture();

} // namespace zorvane::ui::win32
