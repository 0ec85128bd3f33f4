#pragma once

// The bookkeeping both real window layers keep of their open windows: each
// window under its id, with a serial that tells a window created anew from
// the one an event arose on, and its controls by name. A layer's window type
// has `serial`, `definition` (a WindowDefinition) and `controls` (a map from
// name to a control whose `definition` points at its ControlDefinition).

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
