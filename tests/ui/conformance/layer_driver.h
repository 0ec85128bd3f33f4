#pragma once

// The test-only side of a window layer: what a user and a clock do to the
// screen, and what a user sees on it. A layer's conformance tests (one suite,
// window_layer_conformance.cpp) talk to the layer through WindowLayer, as the
// program does, and steer it through this driver, so the same tests run
// against every layer: the simulated one on its manual clock, the Qt one on
// the offscreen platform, the Win32 one under wine.
//
// A driver implements every function below with the layer's own means (the
// simulated layer's user actions, real widgets and synthetic input for a real
// layer). No toolkit type crosses it; texts are GBK bytes, places are screen
// pixels. What each function must do:
//
// Time
//   idle(ms)        lets ms pass with the program idle: due ticks and queued
//                   events (discards, selected items, input) are delivered.
//   settle()        delivers what is queued or due now, without waiting for
//                   any timer to fall due.
//   block(ms)       called from inside a handler: the handler keeps the GUI
//                   thread for ms, like a slow request (a real layer sleeps).
//                   A driver may then hand the layer the ticks that fell due,
//                   as a call that runs a message loop of its own does: the
//                   layer holds them until the handler has returned.
//   now()           a clock in milliseconds; only differences matter.
//
// Input (each returns false when the user could not have done it)
//   type(box, text)     gives the box the focus, then types text key by key
//                       at its end; the box's rules drop refused characters.
//   paste(box, text)    gives the box the focus, then pastes text at its end.
//   erase(box, count)   Backspace count times at the end of the box.
//   replace(box, text)  gives the box the focus, selects everything it shows,
//                       then types text over it key by key; with no text,
//                       presses Backspace.
//   leave(box)          the focus leaves the box (to another control of the
//                       window, or away from the program).
//   click(control)      a left click on a button or check box.
//   queue_click(c)      from inside a handler: the user clicks c while the
//                       thread is busy; the click waits in the input queue
//                       until the thread is free.
//   double_click(t), right_button(t)
//                       on a control, or on the window's body when t names
//                       no control (at a point no control covers).
//   press_escape(w)     Esc on the window, with the window active.
//   close(w)            the window's close button.
//   press_tab(w)        Tab on the window, with the window active.
//   type_at_focus(text) types text key by key wherever the keyboard focus is,
//                       without giving anything the focus first; false when
//                       no edit box of the program has it.
//   tray(w, action)     the notification area reports a mouse action on the
//                       window's icon, as the shell reports it.
//
// Boxes and menus
//   answer_next_message(response, open_ms)
//                       when the next message box has been open for open_ms,
//                       the user presses what response says (a button by its
//                       answer, or keys), and the box's buttons are noted.
//   last_message()      the last box shown: caption, text, button captions.
//   choose_next_menu(caption, open_ms)
//                       when the next pop-up menu has been open for open_ms,
//                       the user chooses the item with that caption, or
//                       dismisses the menu (no caption).
//   last_menu()         the last menu shown: item captions and its corners.
//   set_cursor(x, y)    moves the mouse pointer.
//
// The screen
//   focus(w)            the name of the window's control that has the
//                       keyboard focus; none when the focus is elsewhere.
//   window_rect(w)      the window's outer rectangle.
//   screen_height()     the primary screen's height.
//   shown_text(c)       the characters a label, button, check box or edit
//                       box shows, as GBK bytes (for a text drawn as markup:
//                       the characters drawn; for a caption with an
//                       accelerator: without its marker).
//   tray_tip(w)         the tip of the window's notification-area icon; none
//                       when the window has no icon.
//   shown_label(l)      where a label stands in its window's client area, the
//                       character height its text is drawn at and how wide
//                       the text comes out, in layout pixels.
//
// The system
//   end_session()       the session ends, as signing out does: the next time
//                       the program's loop runs (also a box's or menu's), the
//                       layer learns it the way its system tells it.
//   exit_if_ended()     in a child process: ends it with the program's exit
//                       code if end_program was called (a real layer has
//                       ended the process already and never gets here).

#include "ui/window_layer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace zorvane::ui {

struct DriverRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const DriverRect&, const DriverRect&) = default;
};

enum class TrayAction { click, double_click, right_click };

enum class BoxKey { enter, escape, letter };

// What the user does in a message box: press the button that gives `answer`,
// or press keys one after another until the box closes.
struct BoxResponse {
    std::optional<MessageAnswer> button;
    std::vector<std::pair<BoxKey, char>> keys;

    static BoxResponse press(MessageAnswer answer) { return {answer, {}}; }
    static BoxResponse keys_of(std::vector<std::pair<BoxKey, char>> pressed) {
        return {std::nullopt, std::move(pressed)};
    }
};

struct ShownMessage {
    Text caption;
    Text text;
    std::vector<Text> buttons; // captions as shown, left to right
};

struct ShownLabel {
    DriverRect rect; // in the client area
    int text_height = 0;
    int text_width = 0;
};

struct ShownMenu {
    std::vector<Text> items; // captions, top to bottom
    int left = 0;
    int top = 0;
    int right = 0; // one past the menu's right edge
};

class LayerDriver {
public:
    virtual ~LayerDriver() = default;

    virtual WindowLayer& layer() = 0;

    virtual void idle(std::int64_t ms) = 0;
    virtual void settle() = 0;
    virtual void block(std::int64_t ms) = 0;
    virtual std::int64_t now() = 0;

    virtual bool type(const ControlRef& box, std::string_view text) = 0;
    virtual bool paste(const ControlRef& box, std::string_view text) = 0;
    virtual bool erase(const ControlRef& box, int count) = 0;
    virtual bool replace(const ControlRef& box, std::string_view text) = 0;
    virtual void leave(const ControlRef& box) = 0;
    virtual bool click(const ControlRef& control) = 0;
    virtual void queue_click(const ControlRef& control) = 0;
    virtual bool double_click(const ControlRef& target) = 0;
    virtual bool right_button(const ControlRef& target) = 0;
    virtual bool press_escape(const WindowId& window) = 0;
    virtual bool close(const WindowId& window) = 0;
    virtual bool press_tab(const WindowId& window) = 0;
    virtual bool type_at_focus(std::string_view text) = 0;
    virtual void tray(const WindowId& window, TrayAction action) = 0;

    virtual void answer_next_message(BoxResponse response, std::int64_t open_ms) = 0;
    virtual std::optional<ShownMessage> last_message() = 0;
    virtual void choose_next_menu(std::optional<Text> caption, std::int64_t open_ms) = 0;
    virtual std::optional<ShownMenu> last_menu() = 0;
    virtual void set_cursor(int x, int y) = 0;

    virtual std::optional<Text> focus(const WindowId& window) = 0;
    virtual std::optional<DriverRect> window_rect(const WindowId& window) = 0;
    virtual int screen_height() = 0;
    virtual std::optional<Text> shown_text(const ControlRef& label) = 0;
    virtual std::optional<Text> tray_tip(const WindowId& window) = 0;
    virtual std::optional<ShownLabel> shown_label(const ControlRef& label) = 0;
    virtual void end_session() = 0;
    virtual void exit_if_ended() = 0;
};

// One layer under test: its name and how to make a fresh driver for it.
struct LayerUnderTest {
    const char* name;
    std::unique_ptr<LayerDriver> (*make)();
};

inline void PrintTo(const LayerUnderTest& layer, std::ostream* out) {
    *out << layer.name;
}

} // namespace zorvane::ui
