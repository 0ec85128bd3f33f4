#pragma once

// What the real window layers (Qt, Win32) share, written once: the windows
// that are open and their controls, one handler at a time, the order in which
// a window is announced and destroyed, which property a read or write reaches
// on a window and on each kind of control, window states, tray events, menus
// and boxes behind a nested loop, and when the event loop ends. A real layer
// is a NativeLayer given a NativeHooks: the toolkit's own calls, and nothing
// else. The hooks report what the user and the system did back through the
// NativeLayer calls under "Reported by the native side".
//
// The hooks, by concern:
//   windows      make_window, make_control, destroy_window, show_window,
//                window_shown, window_state, set_window_state, restore_window,
//                activate_window, show_title, outer_rect, client_width,
//                move_window, primary_screen_width
//   controls     show_caption, show_colour, show_edit_text, edited_text,
//                box_ticked, tick_box, place_control
//   label texts  font_height, text_width
//   focus        focus_control
//   menus, boxes pointer_position, show_menu, show_message_box
//   tray         tray_available, show_tray_icon, remove_tray_icon
//   event loop   post, request_release, run_loop, quit_loop
//
// Places and sizes cross the hooks in the windows' layout pixels (96 DPI),
// as the definitions give them; a layer maps them to the screen at its edge.
// A label stands over the free space to its right (ui/label_space.h), and
// its text is drawn smaller where even that is too narrow: the core decides
// both, the hooks measure and draw. No toolkit header may enter here.

#include "core/fatal_stop.h"
#include "ui/handler_gate.h"
#include "ui/window_layer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace zorvane::ui {

// A rectangle in layout pixels: a window's outer one on the screen, or a
// control's in its window's client area.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    int x = 0;
    int y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

// What a real layer keeps of a window or control beside the core's
// bookkeeping: its handles. Each layer derives its own and frees there what
// is still held when the window goes.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;
};

class NativeControl {
public:
    virtual ~NativeControl() = default;
};

struct OpenControl {
    const ControlDefinition* definition = nullptr; // in its window's own definition
    std::size_t index = 0;                         // its place in the definition
    // Where it stands in the client area: a label over the free space to its
    // right.
    Rect rect;
    // The caption of a label, button or check box.
    Text label_text;
    // The character height a label's text is drawn at: its font's own, or
    // smaller where the text would not fit its rect whole.
    int text_height = 0;
    Colour colour = black;
    // An edit box's text as the program wrote it last, which reads back
    // while the user has not changed the box: the control itself may not be
    // able to hold every byte sequence, and shows only the first part of a
    // text longer than edit_box_shown_limit.
    Text assigned;
    std::unique_ptr<NativeControl> native; // none for timers without handler, menus
};

struct OpenWindow {
    WindowDefinition definition;
    // Tells a window from one of the same id created later: events that
    // arose on the old one never reach the new one.
    std::uint64_t serial = 0;
    Text title;
    std::map<Text, OpenControl> controls;
    std::vector<OpenControl*> by_index; // in the definition's order
    // The tip the tray shows, while the window has a tray icon.
    std::optional<Text> tray_tip;
    // Where the last moved event found the window.
    Point reported_place;
    bool reported_minimised = false;
    bool discard_pending = false;
    bool destroying = false;
    std::unique_ptr<NativeWindow> native;

    const WindowId& id() const { return definition.id; }
};

using OpenWindowMap = std::map<WindowId, std::unique_ptr<OpenWindow>>;

class NativeLayer;

// The toolkit's side of a real layer. Every call comes from the GUI thread.
class NativeHooks {
public:
    virtual ~NativeHooks() = default;

    // --- Windows ---
    // Makes the window hidden, with its frame and background, its outer
    // rectangle at the definition's place or centred on the primary screen;
    // null when it cannot be made. The window joins the table after.
    virtual std::unique_ptr<NativeWindow> make_window(const OpenWindow& window) = 0;
    // Makes a control at its rect, showing its definition's values; null
    // for what has nothing on screen.
    virtual std::unique_ptr<NativeControl> make_control(OpenWindow& window,
                                                        const OpenControl& control) = 0;
    // Stops the window's timers and takes it off the screen; it has left the
    // table already, and its tray icon is gone.
    virtual void destroy_window(OpenWindow& window) = 0;
    virtual void show_window(OpenWindow& window, bool shown) = 0;
    virtual bool window_shown(const OpenWindow& window) = 0;
    // Normal, minimised or maximised.
    virtual WindowState window_state(const OpenWindow& window) = 0;
    // On a shown window. restore_centred restores it from minimised or
    // maximised, centres it on the primary screen and activates it.
    virtual void set_window_state(OpenWindow& window, WindowState state) = 0;
    // Brings a minimised window back to how it was before, shown.
    virtual void restore_window(OpenWindow& window) = 0;
    virtual void activate_window(OpenWindow& window) = 0;
    // Shows window.title as the caption.
    virtual void show_title(OpenWindow& window) = 0;
    virtual Rect outer_rect(OpenWindow& window) = 0;
    // The width of the client area, which the controls stand in.
    virtual int client_width(const OpenWindow& window) = 0;
    virtual void move_window(OpenWindow& window, const Rect& outer) = 0;
    virtual int primary_screen_width() = 0;

    // --- Controls ---
    // The control's label_text, or a label's text_height, has changed.
    virtual void show_caption(OpenWindow& window, OpenControl& control) = 0;
    virtual void show_colour(OpenWindow& window, OpenControl& control) = 0;
    // The box shows text, as yet unedited by the user. With whole false, text
    // is only the first part of what the box holds (shown_edit_text): the
    // box then takes no edit until one replaces everything it shows (all of
    // it selected, then a character typed, a paste, Backspace or Delete),
    // and it holds the user's text from that edit on, as any box does.
    virtual void show_edit_text(OpenControl& box, std::string_view text, bool whole) = 0;
    // What the user has made of the box; none while it shows what the
    // program wrote.
    virtual std::optional<Text> edited_text(const OpenControl& box) = 0;
    virtual bool box_ticked(const OpenControl& box) = 0;
    virtual void tick_box(OpenControl& box, bool ticked) = 0;
    // The control's rect has changed.
    virtual void place_control(OpenWindow& window, OpenControl& control) = 0;

    // --- Label texts ---
    // The character height of a label's own font.
    virtual int font_height(const OpenWindow& window, const OpenControl& label) = 0;
    // How wide text comes out in the label's font made height pixels high,
    // rounded up.
    virtual int text_width(const OpenWindow& window, const OpenControl& label, const Text& text,
                           int height) = 0;

    // --- Focus ---
    // The control is to have the keyboard focus whenever its window is
    // active: at once if the window is, else when it next becomes so.
    virtual void focus_control(OpenWindow& window, OpenControl& control) = 0;

    // --- Menus and boxes ---
    // Where the mouse pointer is on the screen, in the window's layout pixels.
    virtual Point pointer_position(const OpenWindow& window) = 0;
    // Pops the captions up as a menu with its corner (see menu_corner) at
    // corner, and returns when it has closed: the position of the caption
    // chosen, if any. Handlers may run meanwhile and destroy the window.
    virtual std::optional<std::size_t> show_menu(OpenWindow& window,
                                                 const std::vector<Text>& captions, MenuMode mode,
                                                 MenuCorner corner) = 0;
    // Modal for the whole program, without owner; handlers may run meanwhile.
    virtual MessageAnswer show_message_box(const Text& text, MessageFlags flags,
                                           const Text& caption) = 0;

    // --- The tray ---
    // Whether the desktop has a notification area to bring a hidden window back.
    virtual bool tray_available() = 0;
    // Adds or replaces the window's icon, with window.tray_tip as its tip.
    virtual void show_tray_icon(OpenWindow& window, const core::ByteBuffer& icon) = 0;
    virtual void remove_tray_icon(OpenWindow& window) = 0;

    // --- The event loop ---
    // Runs call from the event queue, after what is queued already. The one
    // hook that may be called from any thread.
    virtual void post(std::function<void()> call) = 0;
    // The handler gate holds events: have its release() called from the queue.
    virtual void request_release() = 0;
    virtual int run_loop() = 0;
    virtual void quit_loop(int exit_code) = 0;

protected:
    // The layer these hooks serve, to report to and to look windows up in.
    NativeLayer& layer() const { return *layer_; }

private:
    friend class NativeLayer;
    NativeLayer* layer_ = nullptr;
};

enum class PointerEvent { double_clicked, right_button };

class NativeLayer : public WindowLayer {
public:
    // While the layer lives, the program's fatal stop shows fatal_stop_box.
    NativeLayer(std::unique_ptr<NativeHooks> hooks, core::FatalStopDisplay fatal_stop_box);
    // Takes the windows down without a will-be-destroyed handler.
    ~NativeLayer() override;
    NativeLayer(const NativeLayer&) = delete;
    NativeLayer& operator=(const NativeLayer&) = delete;

    void define_window(WindowDefinition definition) final;
    PropertyValue property_value(const ControlRef& control, Property property) const final;
    void assign_property(const ControlRef& control, Property property,
                         const PropertyValue& value) final;
    bool open_window(const WindowId& window) final;
    bool window_exists(const WindowId& window) const final;
    void discard_window(const WindowId& window) final;
    void place_window(const WindowId& window, int left, int top, std::optional<int> width,
                      std::optional<int> height) final;
    int primary_screen_width() const final;
    void show_context_menu(const WindowId& window, const Text& menu, MenuMode mode) final;
    void update_tray_icon(const WindowId& window, const core::ByteBuffer& icon,
                          const Text& tip) final;
    MessageAnswer show_message(const Text& text, MessageFlags flags, const Text& caption) final;
    [[noreturn]] void end_program(int exit_code) final;
    void post_event(Handler event) final;
    int run() final;

    // --- Reported by the native side ---
    OpenWindow* find_window(const WindowId& id) const;
    // The window only while it is the one of that serial.
    OpenWindow* find_window(const WindowId& id, std::uint64_t serial) const;
    OpenControl* find_control(const ControlRef& ref) const;
    OpenControl* find_control(const WindowId& id, std::uint64_t serial, const Text& name) const;
    const OpenWindowMap& open_windows() const { return windows_; }
    HandlerGate& gate() { return gate_; }

    // Each of these reaches its handler through the gate.
    // On a control, or on the window's body when control is null: a label
    // without a handler for the event lets it through to its window.
    void pointer_event(OpenWindow& window, const OpenControl* control, PointerEvent event);
    // A button or check box; a check box has changed already.
    void clicked(OpenWindow& window, const OpenControl& control);
    // Ticks held meanwhile merge into one.
    void timer_ticked(OpenWindow& window, const OpenControl& timer);
    void tray_event(const WindowId& id, std::uint64_t serial, TrayEvent code);
    // The window may have moved, or changed its state; the moved handler
    // runs from the queue, once the toolkit is done, if its place or its
    // being minimised changed.
    void window_moved(const OpenWindow& window);
    // The close button, Alt+F4 or Esc: from the queue, the window's
    // close-requested handler may keep it open; otherwise it is destroyed,
    // after its will-be-destroyed handler.
    void close_requested(const OpenWindow& window);
    // The focus left an edit box: it takes its rule's normal form.
    void edit_box_left(OpenWindow& window, OpenControl& box);
    // The client area changed its width (a window manager's frame came to
    // be known) or the window its scale: the labels stand over the free
    // space anew, and their texts are fitted to it anew.
    void refit_labels(OpenWindow& window);
    // The session ends (Windows' WM_ENDSESSION, SIGTERM or SIGHUP, the
    // session manager's request): every open window's session-ending handler
    // runs before this returns, at once even while a handler runs, and then
    // the program ends with exit code 0.
    void session_ends();

protected:
    NativeHooks& hooks() const { return *hooks_; }

private:
    bool create(const WindowId& id);
    void make_controls(OpenWindow& window);
    // The label's text_height for the text it shows.
    void fit_text(const OpenWindow& window, OpenControl& label);
    void announce(const WindowId& id, std::uint64_t serial);
    void destroy(const WindowId& id);
    void request_destroy(const WindowId& id, std::uint64_t serial);
    void close_unless_kept(const WindowId& id, std::uint64_t serial);
    PropertyValue window_property(OpenWindow& window, Property property) const;
    PropertyValue control_property(const OpenControl& control, Property property) const;
    void assign_window_property(OpenWindow& window, Property property, const PropertyValue& value);
    void assign_control_property(OpenWindow& window, OpenControl& control, Property property,
                                 const PropertyValue& value);
    void show(OpenWindow& window, bool shown);
    Text edit_text(const OpenControl& box) const;
    void set_edit_text(OpenControl& box, const Text& text);
    void show_assigned(OpenControl& box);
    bool note_place(OpenWindow& window);
    void report_move(const WindowId& id, std::uint64_t serial);
    void fire_window(const OpenWindow& window, Handler WindowDefinition::*slot);
    void fire_control(const WindowId& id, std::uint64_t serial, const Text& name,
                      Handler ControlDefinition::*slot, const void* merge_key = nullptr);
    void remove_tray_icon(OpenWindow& window);

    std::unique_ptr<NativeHooks> hooks_;
    HandlerGate gate_;
    std::map<WindowId, WindowDefinition> definitions_;
    OpenWindowMap windows_;
    std::uint64_t next_serial_ = 1;
    bool running_ = false;
};

// Whether a typed character, as GBK bytes, passes an edit box's rule: each
// of its bytes must.
bool accepts_typed_character(core::InputRule rule, const Text& character);

// Whether a window of this border keeps the size it is given.
bool fixed_size(Border border);

} // namespace zorvane::ui
