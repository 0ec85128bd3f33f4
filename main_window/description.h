#pragma once

// The main window as data: its settings, the grid of eight holding slots, the
// column headings, the index strip, the page controls, fourteen timers and
// the hidden tray menu. Handlers are bound by MainWindow; here they are empty.

#include "ui/window_definition.h"

namespace zorvane::main_window {

// The main window's description, every handler empty.
ui::WindowDefinition description();

} // namespace zorvane::main_window
