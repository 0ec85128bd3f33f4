/*
 * Declares the driver that owns a real Win32WindowLayer and works it for the window layers' shared
 * suite and the Win32 tests. Actions send or post window messages to the HWNDs the layer reports,
 * and reads come back from those controls or from the layer itself. A message box or pop-up menu
 * is handled by arming it first with answer_next_message or choose_next_menu, which start a 5 ms
 * thread timer. The timer's static callback reaches the armed driver through watching_, and the
 * watch stops itself once nothing is pending.
 */
#pragma once

// The Win32 window layer's driver for the window layers' shared suite, and
// for the Win32 layer's own tests, which also reach the real controls.

#include "tests/ui/conformance/layer_driver.h"
#include "ui/win32/win32_window_layer.h"

#include <cstdint>
#include <memory>
#include <optional>

#include <windows.h>

namespace zorvane::ui {

// How the shell reports mouse actions on a window's notification-area icon:
// this message, with the icon's id, posted to the window.
constexpr UINT win32_tray_message = WM_APP + 3;
constexpr WPARAM win32_tray_id = 100;

class Win32Driver final : public LayerDriver {
public:
    Win32Driver();
    // Stops the watch before dropping the layer, then drains the queue of messages left behind by
    // the destroyed windows.
    ~Win32Driver() override;
    // Not copyable: watching_ and the timer refer to this one instance.
    Win32Driver(const Win32Driver&) = delete;
    Win32Driver& operator=(const Win32Driver&) = delete;

    WindowLayer& layer() override;
    win32::Win32WindowLayer& win32_layer() { return *layer_; }

    void idle(std::int64_t ms) override;
    void settle() override;
    void block(std::int64_t ms) override;
    std::int64_t now() override;

    bool type(const ControlRef& box, std::string_view text) override;
    bool paste(const ControlRef& box, std::string_view text) override;
    bool erase(const ControlRef& box, int count) override;
    bool replace(const ControlRef& box, std::string_view text) override;
    void leave(const ControlRef& box) override;
    bool click(const ControlRef& control) override;
    void queue_click(const ControlRef& control) override;
    bool double_click(const ControlRef& target) override;
    bool right_button(const ControlRef& target) override;
    bool press_escape(const WindowId& window) override;
    bool close(const WindowId& window) override;
    bool press_tab(const WindowId& window) override;
    bool type_at_focus(std::string_view text) override;
    void tray(const WindowId& window, TrayAction action) override;

    void answer_next_message(BoxResponse response, std::int64_t open_ms) override;
    std::optional<ShownMessage> last_message() override;
    void choose_next_menu(std::optional<Text> caption, std::int64_t open_ms) override;
    std::optional<ShownMenu> last_menu() override;
    void set_cursor(int x, int y) override;

    std::optional<Text> focus(const WindowId& window) override;
    std::optional<DriverRect> window_rect(const WindowId& window) override;
    int screen_height() override;
    std::optional<Text> shown_text(const ControlRef& label) override;
    std::optional<Text> tray_tip(const WindowId& window) override;
    std::optional<ShownLabel> shown_label(const ControlRef& label) override;
    void end_session() override;
    void exit_if_ended() override;

    // The HWND behind a window or control; null when there is none.
    HWND hwnd(const ControlRef& ref) const;

private:
    static bool usable(HWND control);
    bool activate(const WindowId& window);
    bool press(const WindowId& window, WPARAM key);
    HWND focus_edit(const ControlRef& box);
    bool mouse_target(const ControlRef& target, HWND& receiver, LPARAM& at) const;
    static LPARAM point_of(const ControlRef& target, HWND hwnd_target);

    void start_watch();
    void stop_watch();
    // Static, since the timer calls a plain function; it forwards to watching_ while one is set.
    static void CALLBACK watch_tick(HWND, UINT, UINT_PTR, DWORD);
    bool open_for(std::optional<std::int64_t>& seen, std::int64_t open_ms);
    void watch();
    void answer(HWND box);
    static Text caption_of(MessageAnswer answer);
    void choose(HWND menu_window);

    // One driver at a time is watched: start_watch overwrites it, and stop_watch clears it only
    // when it is this one.
    static Win32Driver* watching_;

    std::unique_ptr<win32::Win32WindowLayer> layer_;
    // Zero while no timer runs; start_watch reuses a running one.
    UINT_PTR watch_timer_ = 0;
    // Set when a box is armed, and cleared by answer on the box it handles.
    std::optional<BoxResponse> box_response_;
    std::int64_t box_open_ms_ = 0;
    // Reset on arming, so open_ms counts from the first sighting: with open_ms 50, a box first
    // seen at 1000 is answered at a tick at or after 1050.
    std::optional<std::int64_t> box_seen_;
    std::optional<ShownMessage> last_message_;
    std::optional<Text> menu_choice_;
    // Kept apart from menu_choice_, because an empty choice still closes the next menu with
    // EndMenu.
    bool menu_pending_ = false;
    std::int64_t menu_open_ms_ = 0;
    std::optional<std::int64_t> menu_seen_;
    std::optional<ShownMenu> last_menu_;
};

} // namespace zorvane::ui
