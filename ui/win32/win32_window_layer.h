#pragma once

// The real window layer on plain Win32. Windows are built from their
// definitions: labels become areas their window draws (owner-drawn static
// controls when they have mouse handlers of their own), edit boxes, buttons
// and check boxes the system's controls, the timers of one period a SetTimer
// timer (ticking each of them in turn), menu items the entries of a pop-up
// menu, the tray icon a Shell_NotifyIcon entry. Texts cross as GBK bytes and
// meet the wide-character calls here, through code page 936. No Windows
// header leaks out of this folder.
//
// Events reach the handlers one at a time. An event that arrives while a
// handler runs (a window message sent from inside it, say) is held and
// delivered after that handler has returned, timer ticks merged into one; the
// nested loops of show_message and show_context_menu are the exception, where
// handlers run behind the box or menu as they should. WM_TIMER keeps its low
// priority: input and painting go first, before held ticks too, and before
// the rest of a round of ticks that has held the thread for long.

#include "ui/native_layer.h"

#include <string>

namespace zorvane::ui::win32 {

class Win32Hooks;

class Win32WindowLayer final : public NativeLayer {
public:
    // While the layer lives, the program's fatal stop shows its error box.
    Win32WindowLayer();

    // Handles every message queued now, as run() would, without waiting:
    // for tests that drive the layer without its event loop.
    void process_pending();

    // The HWND behind a window or control, for tests that drive the real
    // controls; null when there is none, as for a label its window draws. A
    // control name of "" gives the window.
    void* native_handle(const ControlRef& control) const;
    // Where a label stands in its window's client area, in the screen's
    // pixels; none when there is no such label.
    std::optional<Rect> label_place(const ControlRef& label) const;
    // The HFONT a control shows its text in; null when it has none.
    void* native_font(const ControlRef& control) const;
    // Whether the window has a notification-area entry, and its tip as set.
    bool has_tray_icon(const WindowId& window) const;
    Text tray_tip(const WindowId& window) const;
    // How wide a label's text, or another text, comes out in the font the
    // label draws its text with, in layout pixels rounded up; none when
    // there is no such label.
    std::optional<int> drawn_text_width(const ControlRef& label,
                                        const std::optional<Text>& text = std::nullopt) const;
    // The HICON the window's tray entry shows; null when it has none.
    void* native_tray_icon(const WindowId& window) const;

private:
    Win32Hooks& win32_hooks() const;
};

// The fatal stop's error box (a core::FatalStopDisplay): caption and message
// are GBK texts; returns when the user has closed the box. Allocates nothing.
void show_fatal_stop_box(const std::string& caption, const std::string& message);

} // namespace zorvane::ui::win32
