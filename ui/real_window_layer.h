#pragma once

// The real window layer the build chose (ZORVANE_GUI_FRAMEWORK: Qt or Win32),
// made without naming it, so that the program's entry is one file for every
// system. Each real layer's library defines it.

#include "ui/window_layer.h"

#include <memory>

namespace zorvane::ui {

std::unique_ptr<WindowLayer> make_real_window_layer();

} // namespace zorvane::ui
