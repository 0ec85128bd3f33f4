#pragma once

// The one way the logic reaches the screen. A layer owns the windows, their
// controls and the dispatching of events; the logic owns the handlers bound in
// the window definitions. Everything runs on one GUI thread: handlers run one
// at a time and are re-entered only through the nested loop of an open message
// box or pop-up menu. A timer tick that falls due while a handler runs is
// delivered once afterwards, never several times. Only post_event may be
// called from another thread.
//
// Implementations: ui/simulated (no screen; drives every logic test), ui/qt
// and ui/win32 (the real screens). Each runs the one suite of what this
// interface promises, tests/ui/conformance, through a test-only driver.
// Texts crossing this interface are GBK bytes; the integer codes are named in
// ui/window_codes.h.

#include "core/text.h"
#include "ui/window_codes.h"
#include "ui/window_definition.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace zorvane::ui {

enum class Property { label_text, edit_text, label_colour, box_ticked, window_state, window_shown };

// A text for label_text and edit_text, an integer for the others.
using PropertyValue = std::variant<Text, std::int64_t>;

bool is_text_property(Property property);
// What a read gives where the property has no value: an empty text or 0.
PropertyValue empty_value(Property property);
// The state a window_state write asks for: the value clamped to 0..3.
WindowState requested_window_state(std::int64_t value);

// A named control of a window; an empty control name addresses the window itself.
struct ControlRef {
    WindowId window;
    Text control;
};

enum class MenuMode { window, tray };

// Where a pop-up menu opens for the mouse pointer at (x, y): its top-left
// corner 3 pixels right of and below the pointer in window mode; its
// top-right corner 5 pixels left of and above it in tray mode.
struct MenuCorner {
    int x = 0;
    int y = 0;
};
MenuCorner menu_corner(MenuMode mode, int pointer_x, int pointer_y);

class WindowLayer {
public:
    virtual ~WindowLayer() = default;

    // Makes a window definition known; open_window creates windows from it.
    virtual void define_window(WindowDefinition definition) = 0;

    virtual PropertyValue property_value(const ControlRef& control, Property property) const = 0;
    // window_state (a WindowState) is clamped to 0..3 and acts only while the
    // window is shown.
    virtual void assign_property(const ControlRef& control, Property property,
                                 const PropertyValue& value) = 0;

    // Creates the window (created, then moved, then shown if defined visible);
    // an open one is restored when minimised, else activated. A pending
    // discard is completed first. False when the window cannot be created.
    virtual bool open_window(const WindowId& window) = 0;
    virtual bool window_exists(const WindowId& window) const = 0;
    // Destruction happens after the current handler has returned.
    virtual void discard_window(const WindowId& window) = 0;
    virtual void place_window(const WindowId& window, int left, int top,
                              std::optional<int> width = std::nullopt,
                              std::optional<int> height = std::nullopt) = 0;
    virtual int primary_screen_width() const = 0;

    // Pops up the items under `menu`; returns when it has closed. The chosen
    // item's selected event follows from the queue.
    virtual void show_context_menu(const WindowId& window, const Text& menu, MenuMode mode) = 0;
    // Adds or replaces the window's one tray icon; an empty icon removes it.
    // The tip is cut to tray_tip_limit bytes.
    virtual void update_tray_icon(const WindowId& window, const core::ByteBuffer& icon,
                                  const Text& tip) = 0;
    // Modal for the whole program; timers keep firing behind it. The buttons
    // are those message_buttons(flags) lists.
    virtual MessageAnswer show_message(const Text& text, MessageFlags flags,
                                       const Text& caption) = 0;
    // Ends the program at once with exit_code; no will-be-destroyed handler runs.
    [[noreturn]] virtual void end_program(int exit_code) = 0;

    // Hands the logic an event from outside the GUI thread (another start of
    // the program asking for the main window): `event` runs on the GUI thread
    // as any event does, one handler at a time, after the handler running now
    // has returned or behind an open message box or menu. Safe to call from
    // any thread while the layer lives.
    virtual void post_event(Handler event) = 0;

    // Runs the event loop while any window exists; gives the program's exit code.
    virtual int run() = 0;
};

// Typed reads and writes for the logic's convenience.
Text text_property(const WindowLayer& layer, const ControlRef& control, Property property);
std::int64_t number_property(const WindowLayer& layer, const ControlRef& control,
                             Property property);
WindowState window_state(const WindowLayer& layer, const WindowId& window);
void set_window_state(WindowLayer& layer, const WindowId& window, WindowState state);

} // namespace zorvane::ui
