#pragma once

// The real window layer on Qt 6 Widgets. Windows are built from their
// definitions: labels, edit boxes, buttons and check boxes become Qt widgets,
// timers QTimers, menu items the actions of a pop-up QMenu, the tray icon a
// QSystemTrayIcon. Texts cross as GBK bytes and are converted here; no Qt
// header leaks out of this folder, so the program's entry needs none.
//
// Events reach the handlers one at a time. An event that arrives while a
// handler runs (only possible when something inside it spins the event loop)
// is held and delivered after that handler has returned, timer ticks merged
// into one; the nested loops of show_message and show_context_menu are the
// exception, where handlers run behind the box or menu as they should.
// A due tick waits until the input and painting already queued have been
// handled, as timer messages do on Windows. Message boxes show the buttons a
// Chinese Windows shows (ui/window_codes.h) and answer Enter, Esc and the
// accelerator keys as its box does.

#include "ui/native_layer.h"

#include <optional>

namespace zorvane::ui::qt {

class QtHooks;

class QtWindowLayer final : public NativeLayer {
public:
    // Uses the running QApplication, or creates one (forcing the X11 platform
    // on a Wayland session first, see prefer_x11_on_wayland). While the layer
    // lives, the program's fatal stop shows its error box on screen.
    QtWindowLayer();

    // Whether the desktop has a notification area. Without one, hiding a
    // minimised window would leave no way back to it, so a window_shown 0
    // written to a minimised window is refused there: it stays minimised in
    // the taskbar.
    bool tray_available() const;

    // The toolkit object behind a window or control (a QWidget*, QTimer* or
    // QSystemTrayIcon*), for tests that drive the real widgets; null when
    // there is none. A control name of "" gives the window.
    void* native_handle(const ControlRef& control) const;
    void* native_tray_icon(const WindowId& window) const;

    // Lets tests pretend the desktop has (or lacks) a notification area.
    void override_tray_available(std::optional<bool> available);

private:
    QtHooks& qt_hooks() const;
};

// Qt cannot place windows or keep them on top under Wayland, which the
// floating window needs, so a Wayland session runs the program through
// XWayland: QT_QPA_PLATFORM=xcb unless the user chose a platform. Call before
// the QApplication exists.
void prefer_x11_on_wayland();

// The fatal stop's error box (a core::FatalStopDisplay): caption and message
// are GBK texts; returns when the user has closed the box.
void show_fatal_stop_box(const std::string& caption, const std::string& message);

} // namespace zorvane::ui::qt
