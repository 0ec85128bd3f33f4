/*
 * Win32WindowLayer is a NativeLayer built with Win32Hooks and the fatal stop box. Its query
 * methods find a window or control through find_window and find_control, then read the native
 * record behind it. A window or control that is missing, or has no native object, gives null,
 * nullopt or an empty Text, not an error.
 */
#include "ui/win32/win32_window_layer.h"

#include "ui/win32/win32_hooks.h"

namespace zorvane::ui::win32 {

// The layer takes ownership of a new Win32Hooks, which win32_hooks relies on when it downcasts.
Win32WindowLayer::Win32WindowLayer()
    : NativeLayer(std::make_unique<Win32Hooks>(), &show_fatal_stop_box) {}

Win32Hooks& Win32WindowLayer::win32_hooks() const {
    // The static_cast is valid only because the constructor always installs a Win32Hooks.
    return static_cast<Win32Hooks&>(hooks());
}

void Win32WindowLayer::process_pending() {
    win32_hooks().process_pending();
}

void* Win32WindowLayer::native_handle(const ControlRef& ref) const {
    // An empty control name selects the window's own HWND.
    if (ref.control.empty()) {
        const OpenWindow* window = find_window(ref.window);
        return window ? native(*window).hwnd : nullptr;
    }
    const OpenControl* control = find_control(ref);
    // A control may have no native record, and a label its window draws has a null hwnd.
    const Win32Control* made = control ? native(*control) : nullptr;
    return made ? made->hwnd : nullptr;
}

std::optional<Rect> Win32WindowLayer::label_place(const ControlRef& ref) const {
    const OpenWindow* window = find_window(ref.window);
    const OpenControl* label = find_control(ref);
    if (!window || !label || label->definition->kind != ControlKind::label || !native(*label)) {
        return std::nullopt;
    }
    // The layout rectangle, scaled to device pixels, is used as it is when the label is drawn by
    // its window and so has no HWND of its own.
    RECT place = native(*window).scale.to_device(label->rect);
    if (HWND own = native(*label)->hwnd) {
        GetWindowRect(own, &place);
        // Passing two points treats the RECT as its two corners, mapping screen coordinates into
        // the window's client area.
        MapWindowPoints(nullptr, native(*window).hwnd, reinterpret_cast<POINT*>(&place), 2);
    }
    // Edges become position and size: left 10 and right 50 give a width of 40.
    return Rect{place.left, place.top, place.right - place.left, place.bottom - place.top};
}

void* Win32WindowLayer::native_font(const ControlRef& ref) const {
    const OpenControl* control = find_control(ref);
    const Win32Control* made = control ? native(*control) : nullptr;
    return made ? made->font : nullptr;
}

bool Win32WindowLayer::has_tray_icon(const WindowId& id) const {
    const OpenWindow* window = find_window(id);
    // The window has a tray entry exactly when its optional tip is set.
    return window && window->tray_tip;
}

void* Win32WindowLayer::native_tray_icon(const WindowId& id) const {
    const OpenWindow* window = find_window(id);
    return window && window->tray_tip ? native(*window).tray_icon : nullptr;
}

Text Win32WindowLayer::tray_tip(const WindowId& id) const {
    const OpenWindow* window = find_window(id);
    return window ? window->tray_tip.value_or(Text{}) : Text{};
}

std::optional<int> Win32WindowLayer::drawn_text_width(const ControlRef& label,
                                                      const std::optional<Text>& text) const {
    const OpenWindow* window = find_window(label.window);
    const OpenControl* control = find_control(label);
    if (!window || !control || control->definition->kind != ControlKind::label) {
        return std::nullopt;
    }
    // Without a given text, the label's own text is measured at the label's text height.
    return win32_hooks().text_width(*window, *control, text.value_or(control->label_text),
                                    control->text_height);
}

} // namespace zorvane::ui::win32
