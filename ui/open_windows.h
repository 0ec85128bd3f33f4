#pragma once

// The bookkeeping both real window layers keep of their open windows: each
// window under its id, with a serial that tells a window created anew from
// the one an event arose on, and its controls by name. A layer's window type
// has `serial`, `definition` (a WindowDefinition) and `controls` (a map from
// name to a control whose `definition` points at its ControlDefinition), and
// for the steps of creating and destroying, `destroying` and `discard_pending`.

#include "ui/window_layer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace zorvane::ui {

template <class Window>
using OpenWindowMap = std::map<WindowId, std::unique_ptr<Window>>;

template <class Window>
Window* find_open_window(const OpenWindowMap<Window>& windows, const WindowId& id) {
    const auto it = windows.find(id);
    return it == windows.end() ? nullptr : it->second.get();
}

// The window only while it is the one of that serial.
template <class Window>
Window* find_open_window(const OpenWindowMap<Window>& windows, const WindowId& id,
                         std::uint64_t serial) {
    Window* window = find_open_window(windows, id);
    return window && window->serial == serial ? window : nullptr;
}

template <class Window>
auto* find_open_control(const OpenWindowMap<Window>& windows, const ControlRef& ref) {
    Window* window = find_open_window(windows, ref.window);
    using Control = typename decltype(window->controls)::mapped_type;
    if (!window) {
        return static_cast<Control*>(nullptr);
    }
    const auto it = window->controls.find(ref.control);
    return it == window->controls.end() ? nullptr : &it->second;
}

// What a layer does once a new window stands with its controls: tells the
// logic it was created, then where it stands, then shows it if it is to be
// shown. A handler may discard the window or create it anew, so each step
// looks it up again. `note_place` keeps the place and state that the moved
// event reports; `show` puts the window on the screen.
template <class Window, class NotePlace, class Show>
void announce_new_window(const OpenWindowMap<Window>& windows, const WindowId& id,
                         std::uint64_t serial, NotePlace note_place, Show show) {
    Window* window = find_open_window(windows, id, serial);
    if (!window) {
        return;
    }
    if (const Handler created = window->definition.on_created) {
        created();
    }
    window = find_open_window(windows, id, serial);
    if (!window) {
        return;
    }
    note_place(*window);
    if (const Handler moved = window->definition.on_moved) {
        moved();
    }
    window = find_open_window(windows, id, serial);
    if (window && window->definition.visible && !window->discard_pending) {
        show(*window);
    }
}

// The first half of destroying a window: marks it as going, once, and tells
// the logic. The window comes back only while it is still the same one: the
// handler may have destroyed it already.
template <class Window>
Window* begin_destroying(const OpenWindowMap<Window>& windows, const WindowId& id) {
    Window* window = find_open_window(windows, id);
    if (!window || window->destroying) {
        return nullptr;
    }
    window->destroying = true;
    const std::uint64_t serial = window->serial;
    if (const Handler closing = window->definition.on_will_be_destroyed) {
        closing();
    }
    return find_open_window(windows, id, serial);
}

// Calls that look their handler up when they run, not when the event arose:
// the window may have gone, or been created anew, meanwhile.
template <class Window>
std::function<void()> window_handler_call(const OpenWindowMap<Window>& windows, const WindowId& id,
                                          std::uint64_t serial, Handler WindowDefinition::*slot) {
    return [&windows, id, serial, slot] {
        if (Window* window = find_open_window(windows, id, serial)) {
            const Handler handler = window->definition.*slot;
            if (handler) {
                handler();
            }
        }
    };
}

template <class Window>
std::function<void()> control_handler_call(const OpenWindowMap<Window>& windows, const WindowId& id,
                                           std::uint64_t serial, const Text& name,
                                           Handler ControlDefinition::*slot) {
    return [&windows, id, serial, name, slot] {
        Window* window = find_open_window(windows, id, serial);
        if (!window) {
            return;
        }
        const auto it = window->controls.find(name);
        if (it == window->controls.end()) {
            return;
        }
        const Handler handler = it->second.definition->*slot;
        if (handler) {
            handler();
        }
    };
}

} // namespace zorvane::ui
