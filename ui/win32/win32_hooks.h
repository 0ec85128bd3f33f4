#pragma once

// The Win32 side of the real window layer: the native hooks, on plain
// Win32. A window is a window of the class "ZorvaneWindow", a label an
// area its window draws (or, with mouse handlers of its own, an owner-drawn
// static control), edit boxes, buttons and check boxes the system's
// controls, the timers of one period a SetTimer timer of the window, a menu a
// pop-up menu, the tray icon a Shell_NotifyIcon entry. Texts cross as GBK
// bytes and meet the wide-character calls here, through code page 936.
// Everything that decides which handler runs, and when, is in
// ui/native_layer.h.
//
// Places, sizes, font heights and pictures reach the hooks in the layout's
// pixels and the screen at the scale of the window's screen: each window
// keeps its Scale (display_scale.h), and every conversion goes through it.
//
// Its parts, by concern: top_level_windows.cpp (making windows, their
// frames, places, states and scales), window_procedure.cpp (messages and the
// event loop), controls.cpp (controls, their layout and their painting),
// display_scale.*, fonts.*, tray.cpp, menus_and_boxes.cpp, pictures.*,
// subclass.*, accessible_labels.* (what screen readers read of drawn labels).

#include "ui/native_layer.h"
#include "ui/win32/accessible_labels.h"
#include "ui/win32/display_scale.h"
#include "ui/win32/fonts.h"
#include "ui/win32/pictures.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <windows.h>

namespace zorvane::ui::win32 {

// Messages the layer posts to itself.
constexpr UINT message_release = WM_APP + 1; // held events, to the anchor
constexpr UINT message_call = WM_APP + 2;    // a posted call, to the anchor
constexpr UINT message_tray = WM_APP + 3;    // the tray entry's mouse actions

// Releases the held ticks from the anchor: a timer message, so that they
// wait, like every tick, for the input and painting that are pending.
constexpr UINT_PTR release_ticks_timer = 1;

constexpr UINT tray_entry_id = 100;
// Retries a tray entry the shell was not ready for; below the control ids.
constexpr UINT_PTR tray_retry_timer = 1;
constexpr UINT tray_retry_ms = 1000;
// Control ids, and the ids of their timers, are first_control_id plus their
// place in the definition; they start above the dialog manager's IDOK and
// IDCANCEL.
constexpr int first_control_id = 100;
// The longest a label's change waits for the timers falling due with the
// one that made it, to be drawn with theirs.
constexpr ULONGLONG most_postponed_ms = 200;
// Timers of one period tick one after another from one system timer; once
// their handlers have held the thread this long, the rest of them wait, as
// ticks of their own would, for the input and painting that are pending.
constexpr ULONGLONG most_ticking_in_a_row_ms = 50;

// A memory device context with a bitmap selected into it, kept from one
// paint to the next: a label repainting every second makes neither anew.
class MemoryCanvas {
public:
    MemoryCanvas() = default;
    ~MemoryCanvas() { release(); }
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;

    // Makes a canvas of width x height, compatible with like, in place of
    // the one held; false (and none held) when the system refuses.
    bool make(HDC like, int width, int height);
    void release();
    // Selects font into the canvas, where it stays until another is asked
    // for.
    void select_font(HFONT font) { font_.select(dc_, font); }

    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    KeptFont font_;
    int width_ = 0;
    int height_ = 0;
};

// The timers of a window that share a period, and the system timer they
// tick from: under wine each system tick costs a message fetch, a round
// trip to its server, and the main window has eleven timers of one second.
struct TimerGroup {
    UINT_PTR id = 0; // the system timer's: the control id of its first timer
    ULONGLONG interval_ms = 0;
    ULONGLONG armed_ms = 0;                 // the system timer's period now
    ULONGLONG round_began = 0;              // when the last round of ticks began
    std::vector<const OpenControl*> timers; // in the definition's order
    // The place in timers of the first that a round put off until after the
    // pending input; 0 while no round waits, as a round's first always ticks.
    std::size_t put_off = 0;
};

struct Win32Window final : NativeWindow {
    HWND hwnd = nullptr; // destroyed here unless destroy_window did
    // The scale of the screen the window is on; its controls, fonts and
    // pictures are laid out at it.
    Scale scale;
    // The control that has the keyboard focus whenever the window is active.
    HWND focus = nullptr;
    HBITMAP background = nullptr;      // owned by the picture cache
    HBRUSH background_brush = nullptr; // owned
    // The background painted once at the client size, which labels copy
    // their part of, and the buffers labels are composed in so that one
    // changing every second never flickers: one for each font, which stays
    // selected in it, as under wine selecting a font into a DC made like the
    // screen's reads the X resources again, from files.
    MemoryCanvas backdrop;
    std::map<HFONT, MemoryCanvas> label_buffers;
    // Labels changed since the window was last drawn on, in the order they
    // changed; each once.
    std::vector<const OpenControl*> changed_labels;
    std::vector<TimerGroup> timer_groups;
    // The shell has shown the tray entry; it may not have yet while the
    // shell is not up (at log-on) or has just restarted.
    bool tray_shown = false;
    HICON tray_icon = nullptr; // owned
    bool dragging = false;
    POINT drag_offset{};
    // What screen readers get for the client area, once one asked.
    AccessibleClient accessible;

    ~Win32Window() override;
};

struct Win32Control final : NativeControl {
    // A child of the window, destroyed with it; none for a label its window
    // draws.
    HWND hwnd = nullptr;
    // An edit box shows only the first part of the program's text, and is
    // read-only until an edit replaces all of it.
    bool shows_part = false;
    bool timer = false;
    HFONT font = nullptr;      // owned by the font cache
    HBITMAP picture = nullptr; // owned by the picture cache
};

inline Win32Window& native(const OpenWindow& window) {
    return static_cast<Win32Window&>(*window.native);
}

inline COLORREF system_colour(Colour colour) {
    return colour == button_face ? GetSysColor(COLOR_BTNFACE) : static_cast<COLORREF>(colour);
}

// Null for a control that has nothing on screen.
inline Win32Control* native(const OpenControl& control) {
    return static_cast<Win32Control*>(control.native.get());
}

// A label drawn straight on its window, with no window of its own.
inline bool drawn_by_window(const OpenControl& control) {
    const Win32Control* made = native(control);
    return made && !made->hwnd && control.definition->kind == ControlKind::label;
}

class Win32Hooks final : public NativeHooks, private DrawnLabels {
public:
    // Registers the window classes and makes the hidden anchor window.
    Win32Hooks();
    ~Win32Hooks() override;
    Win32Hooks(const Win32Hooks&) = delete;
    Win32Hooks& operator=(const Win32Hooks&) = delete;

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
    // A label's font with characters height layout pixels high: its own
    // font at its own height.
    HFONT label_font(const OpenWindow& window, const OpenControl& label, int height);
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

    // Handles every message queued now, without waiting.
    void process_pending();

private:
    // --- Windows and their messages ---
    static LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK anchor_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(OpenWindow& window, UINT message, WPARAM wparam, LPARAM lparam);
    // The background, check boxes' colours and labels; none for a message
    // the window procedure goes on to handle.
    std::optional<LRESULT> handle_painting(OpenWindow& window, UINT message, WPARAM wparam,
                                           LPARAM lparam);
    bool handle_mouse(OpenWindow& window, UINT message, WPARAM wparam, LPARAM lparam);
    void handle_timer(OpenWindow& window, WPARAM id);
    // Starts the timer, in the group of its window's timers of its period;
    // false when the system has no timer to give.
    bool start_timer(OpenWindow& window, const OpenControl& timer);
    // Ticks the timers of the window's group of that system timer, from the
    // first the last round put off, or all of them.
    void tick_timers(OpenWindow& window, UINT_PTR group_id);
    void handle_anchor(UINT message);
    bool pre_translate(MSG& message);
    void dispatch(MSG& message);
    OpenWindow* window_of(HWND hwnd) const;
    OpenControl* control_of(HWND control) const;
    OpenControl* control_by_id(const OpenWindow& window, int id) const;
    void begin_drag(OpenWindow& window, POINT client_point);
    void continue_drag(OpenWindow& window, bool button_down);
    void activated(OpenWindow& window, WPARAM wparam);
    // The window is on a screen of another scale now (WM_DPICHANGED): it
    // takes the rectangle the system suggests and is laid out anew.
    void rescale(OpenWindow& window, Scale scale, const RECT& suggested);
    // The outer size on the screen of the window's layout size at a scale.
    SIZE outer_size_at(const OpenWindow& window, const Scale& scale) const;

    // --- Controls ---
    static LRESULT edit_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                  DWORD_PTR data);
    static LRESULT label_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                   DWORD_PTR data);
    HWND make_child(OpenWindow& window, const OpenControl& control, const wchar_t* kind,
                    DWORD style, DWORD extended);
    void make_edit_box(OpenWindow& window, const OpenControl& control, Win32Control& made);
    // The control's font, margins and picture at its window's scale.
    void dress_control(const OpenWindow& window, const OpenControl& control, Win32Control& made);
    // Places and dresses each control at the window's scale.
    void lay_out_controls(OpenWindow& window);
    // The window's background at its client size, painted when first asked
    // for and again when the size changed; null when the system refuses.
    HDC backdrop(const OpenWindow& window, HDC like);
    void paint_background(const OpenWindow& window, HDC dc);
    // Draws the label into area of target, where in_window is the label's
    // top left corner in the window's client area.
    void paint_label(const OpenWindow& window, const OpenControl& label, HDC target,
                     const RECT& area, POINT in_window);
    // The labels the window draws that lie in area of its client area.
    void paint_window_labels(const OpenWindow& window, HDC dc, const RECT& area);
    // The label's own paint (WM_DRAWITEM), when it is uncovered or shown.
    void paint_label_item(const OpenWindow& window, const OpenControl& label,
                          const DRAWITEMSTRUCT& item);
    // A label shows another text or colour: it is drawn by
    // draw_changed_labels, once the message that changed it is handled.
    void label_changed(OpenWindow& window, const OpenControl& label);
    void draw_changed_labels();
    // The label shows another text, which screen readers are told of.
    void label_renamed(OpenWindow& window, const OpenControl& label);
    std::size_t drawn_label_count(HWND window) const override;
    std::optional<DrawnLabel> drawn_label(HWND window, std::size_t index) const override;
    // Whether one of the windows' timers is about to tick, or has come due.
    bool timer_falls_due(ULONGLONG now) const;

    // --- The tray ---
    bool notify(const OpenWindow& window, DWORD action);
    void show_tray(OpenWindow& window);
    void tray_message(OpenWindow& window, LPARAM lparam);

    HINSTANCE instance_ = GetModuleHandleW(nullptr);
    HWND anchor_ = nullptr; // hidden: owner of windows kept off the taskbar
    UINT taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
    FontCache fonts_;
    PictureCache pictures_;
    // Labels' texts are measured at every change.
    FontQueryDc measuring_dc_;
    bool labels_changed_ = false;
    ULONGLONG labels_changed_at_ = 0; // when the first undrawn change came
    // Calls posted and not yet run, one message_call each, in order; posted
    // from any thread.
    std::mutex posted_mutex_;
    std::deque<std::function<void()>> posted_;
};

} // namespace zorvane::ui::win32
