#pragma once

// The main window's notification-area icon and minimising to it: a minimised
// main window leaves the taskbar and shows the icon; a double-click on the
// icon, or 打开 in its menu, brings the window back restored and centred, and
// 退出 ends the program at once. The icon belongs to the main window and goes
// with it.

#include "ui/window_layer.h"

#include <span>
#include <string_view>

namespace zorvane::main_window {

// Gives the main window its icon with the tip "Zorvane"; an icon already
// there is replaced, so there is never more than one.
void show_tray_icon(ui::WindowLayer& layer);
void remove_tray_icon(ui::WindowLayer& layer);

// Handler of the main window's moved event: a window that is now minimised is
// hidden and the icon shown; a window that was only moved or restored stays.
void main_window_minimised(ui::WindowLayer& layer);

// Handler of the icon's mouse actions: 2 (double-click) shows the window
// restored and centred, 3 (right button) pops up the menu 托盘, anything else
// does nothing.
void tray_icon_event(ui::WindowLayer& layer, ui::TrayEvent code);

// Another start on the same page folder asked for the main window: it is
// shown as a double-click on the tray icon shows it, restored and centred,
// and comes to the front. A main window closed already (with Yes, the
// floating window left alone) is opened anew, as the floating window's
// 打开主程序 opens it.
void main_window_requested(ui::WindowLayer& layer);

// Handlers of the tray menu's items 打开 and 退出.
void tray_open_selected(ui::WindowLayer& layer);
void tray_exit_selected(ui::WindowLayer& layer);

// One item of the tray menu: its control name, its caption and the handler
// its choice runs. The window's description makes the items from these rows
// and MainWindow binds their handlers, so an item is one row.
struct TrayMenuItem {
    std::string_view name;
    std::string_view caption;
    void (*on_selected)(ui::WindowLayer& layer);
};

// The hidden menu 托盘 that the icon pops up, and its items in menu order.
extern const std::string_view tray_menu_name;
std::span<const TrayMenuItem> tray_menu_items();

} // namespace zorvane::main_window
