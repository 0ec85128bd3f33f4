#pragma once

// The Qt side of the real window layer: the native hooks, on Qt 6 Widgets.
// A window is a LayerWindow, a label a LayerLabel, an edit box a LayerEdit,
// buttons and check boxes Qt's own, a timer a QTimer, a menu a QMenu, the
// tray icon a QSystemTrayIcon. Texts cross as GBK bytes and are converted
// here. Everything that decides which handler runs, and when, is in
// ui/native_layer.h.

#include "ui/native_layer.h"
#include "ui/qt/widgets.h"
#include "ui/termination_signals.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFont>
#include <QIcon>
#include <QMargins>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

namespace zorvane::ui::qt {

struct QtWindow final : NativeWindow {
    // Owned here until destroy_window hands it to Qt's deferred deletion.
    LayerWindow* widget = nullptr;
    std::unique_ptr<QSystemTrayIcon> tray;
    Border border = Border::fixed;
    // The outer size the program asked for; Qt sizes the client area.
    QSize outer;
    QMargins applied_frame;
    QElapsedTimer last_trigger; // of the tray icon
    // Where the window was put; held until the window manager agrees.
    std::optional<QPoint> settle_place;
    int settle_tries = 0;

    ~QtWindow() override;
};

struct QtControl final : NativeControl {
    QWidget* widget = nullptr; // owned by the window
    QTimer* timer = nullptr;   // owned by the window
};

inline QtWindow& native(const OpenWindow& window) {
    return static_cast<QtWindow&>(*window.native);
}

// Null for a control that has nothing on screen.
inline QtControl* native(const OpenControl& control) {
    return static_cast<QtControl*>(control.native.get());
}

// Pictures are compiled into the program, found by asset name; a missing one
// is a null picture, which draws nothing.
QPixmap asset_picture(const std::string& asset);
// Gives the application the windows' faces at the system's size, for menus
// and boxes: a line edit lays out its first text in the application's font
// before its own, and a face no window shows would be loaded for that alone.
void use_program_faces();
// The font the windows were laid out for, and a label's font on top of it.
QFont default_gui_font();
QFont make_font(const Font& font);
// A label's font at the height its text is drawn at.
QFont label_font(const OpenControl& label);
// The program's icon file, compiled in, and an icon made of such a file.
QByteArray own_icon_bytes();
QIcon icon_from_bytes(const QByteArray& bytes);

class QtHooks final : public NativeHooks {
public:
    // Uses the running QApplication, or creates one (forcing the X11
    // platform on a Wayland session first).
    QtHooks();
    QtHooks(const QtHooks&) = delete;
    QtHooks& operator=(const QtHooks&) = delete;

    std::unique_ptr<NativeWindow> make_window(const OpenWindow& window) override;
    std::unique_ptr<NativeControl> make_control(OpenWindow& window,
                                                const OpenControl& control) override;
    void destroy_window(OpenWindow& window) override;
    void show_window(OpenWindow& window, bool shown) override;
    bool window_shown(const OpenWindow& window) override;
    WindowState window_state(const OpenWindow& window) override;
    void set_window_state(OpenWindow& window, WindowState state) override;
    void restore_window(OpenWindow& window) override;
    void activate_window(OpenWindow& window) override;
    void show_title(OpenWindow& window) override;
    Rect outer_rect(OpenWindow& window) override;
    int client_width(const OpenWindow& window) override;
    void move_window(OpenWindow& window, const Rect& outer) override;
    int primary_screen_width() override;

    void show_caption(OpenWindow& window, OpenControl& control) override;
    void show_colour(OpenWindow& window, OpenControl& control) override;
    void show_edit_text(OpenControl& box, std::string_view text, bool whole) override;
    std::optional<Text> edited_text(const OpenControl& box) override;
    bool box_ticked(const OpenControl& box) override;
    void tick_box(OpenControl& box, bool ticked) override;
    void place_control(OpenWindow& window, OpenControl& control) override;

    int font_height(const OpenWindow& window, const OpenControl& label) override;
    int text_width(const OpenWindow& window, const OpenControl& label, const Text& text,
                   int height) override;

    void focus_control(OpenWindow& window, OpenControl& control) override;
    Point pointer_position(const OpenWindow& window) override;
    std::optional<std::size_t> show_menu(OpenWindow& window, const std::vector<Text>& captions,
                                         MenuMode mode, MenuCorner corner) override;
    MessageAnswer show_message_box(const Text& text, MessageFlags flags,
                                   const Text& caption) override;

    bool tray_available() override;
    void show_tray_icon(OpenWindow& window, const core::ByteBuffer& icon) override;
    void remove_tray_icon(OpenWindow& window) override;

    void post(std::function<void()> call) override;
    void request_release() override;
    int run_loop() override;
    void quit_loop(int exit_code) override;

    // Lets tests pretend the desktop has (or lacks) a notification area.
    std::optional<bool> tray_override;

private:
    // The frame the window manager puts around the window.
    QMargins frame_of(QtWindow& window);
    void fit_client(QtWindow& window);
    // fit_client, and the labels stand anew when the client area's width changed.
    void refit_client(OpenWindow& window);
    // The session ends: SIGTERM or SIGHUP came, or the session manager asks.
    void watch_session_end();
    QSize outer_size(QtWindow& window);
    void centre(QtWindow& window);
    void settle(QtWindow& window);
    void widget_event(const WindowId& id, std::uint64_t serial, WidgetEvent event);
    // Runs the call once a window of the layer has first been painted, so
    // that what can wait does not hold up the first look at the program.
    void after_first_paint(std::function<void()> call);
    void tray_activated(const WindowId& id, std::uint64_t serial,
                        QSystemTrayIcon::ActivationReason reason);
    void tick(const WindowId& id, std::uint64_t serial, const Text& name);
    QWidget* make_label(OpenWindow& window, const OpenControl& control);
    QWidget* make_edit_box(OpenWindow& window, const OpenControl& control);
    QWidget* make_button(OpenWindow& window, const OpenControl& control);
    QTimer* make_timer(OpenWindow& window, const OpenControl& control);

    std::unique_ptr<QApplication> own_app_;
    QIcon own_icon_; // the program's icon file, decoded once
    QObject anchor_; // queued calls die with the layer
    bool painted_ = false;
    std::vector<std::function<void()>> after_first_paint_;
    // The frame a window manager put around the last bordered window; the
    // first guess for the next one.
    QMargins known_frame_;
    TerminationSignals termination_;
    std::unique_ptr<QSocketNotifier> termination_notifier_;
};

} // namespace zorvane::ui::qt
