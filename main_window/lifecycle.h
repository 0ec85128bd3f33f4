#pragma once

// The main window's life: what follows its creation (the page folder, page 1,
// the floating window and the tray icon), the check box that switches the
// floating window on and off, and its closing (the page is saved and the user
// asked whether the floating window stays).

#include "portfolio/page_files.h"
#include "ui/window_layer.h"

namespace zorvane::main_window {

// Handler of the main window's created event. A folder that cannot be made
// (it exists already, say) is no reason to stop.
void main_window_created(ui::WindowLayer& layer, portfolio::PageFiles& pages);

// Opens the floating window and shows the tray icon, unless the floating
// window exists already; then nothing at all happens.
void show_floating_window(ui::WindowLayer& layer);

// Handler of 启用悬浮窗 after the box has changed: ticked opens the floating
// window, cleared discards it; the page is saved either way, and a save that
// fails says so ("保存失败！").
void floating_window_toggled(ui::WindowLayer& layer, portfolio::PageFiles& pages);

// Handler of the main window's will-be-destroyed event: saves the page (a
// save that fails says so first, "保存失败！"), then asks "是否保留悬浮窗?".
// No removes the tray icon and ends the program with exit code 0; Yes leaves
// the floating window on the screen alone.
void main_window_closing(ui::WindowLayer& layer, portfolio::PageFiles& pages);

// Handler of the end of the session (the user signs out, the system shuts
// down), after which the program ends: the page shown is saved as closing the
// main window saves it, hidden in the tray too, but nothing is asked and
// nothing shown, since nobody is left to answer; a save that fails goes
// unreported. A main window that is gone already has nothing to save.
void session_ending(ui::WindowLayer& layer, portfolio::PageFiles& pages);

} // namespace zorvane::main_window
