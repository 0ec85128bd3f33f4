#pragma once

// What the simulated layer's parts share: its windows and controls as it
// keeps them, and the names of its window placements.

#include "ui/simulated/simulated_window_layer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorvane::ui {

inline constexpr WindowState placement_normal = WindowState::normal;
inline constexpr WindowState placement_minimised = WindowState::minimised;
inline constexpr WindowState placement_maximised = WindowState::maximised;

inline std::string describe(const ControlRef& control) {
    return control.control.empty() ? "window " + control.window
                                   : control.control + " of window " + control.window;
}

struct SimulatedWindowLayer::ControlState {
    const ControlDefinition* definition = nullptr;
    Text text;
    Colour colour = black;
    bool ticked = false;
    std::int64_t next_tick = 0; // timers only
    // An edit box shows only the first part of the program's text, and
    // takes no edit but one that replaces all of it.
    bool shows_part = false;
};

struct SimulatedWindowLayer::Window {
    WindowId id;
    std::shared_ptr<const WindowDefinition> definition;
    std::uint64_t serial = 0; // tells a window apart from a later one of the same id
    std::int64_t created_at = 0;
    std::vector<ControlState> controls;
    Text title;
    ScreenRect rect;
    ScreenRect normal_rect; // the place to restore to
    bool shown = false;
    WindowState placement = placement_normal;
    bool maximised_before_minimise = false;
    std::optional<TrayIcon> tray;
    bool discard_pending = false;
    bool destroying = false;
};

// A queued message: the window's destruction, or a menu item's selected event.
struct SimulatedWindowLayer::Posted {
    WindowId window;
    std::uint64_t serial = 0;
    std::optional<Text> selected_item;
};

struct SimulatedWindowLayer::DueTimer {
    std::int64_t due = 0;
    std::uint64_t serial = 0;
    std::size_t control = 0;
    WindowId window;
};

} // namespace zorvane::ui
