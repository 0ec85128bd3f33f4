/*
 * Typed wrappers over WindowLayer's variant property reads and writes. A read whose value holds
 * the other alternative gives an empty text or 0. Window state travels as an int64, addressed by a
 * ControlRef whose empty control name means the window itself.
 */
#include "ui/window_layer.h"

#include <utility>

namespace zorvane::ui {

Text text_property(const WindowLayer& layer, const ControlRef& control, Property property) {
    // The value is the layer's copy already: it is handed on, not copied again.
    PropertyValue value = layer.property_value(control, property);
    if (Text* text = std::get_if<Text>(&value)) {
        return std::move(*text);
    }
    return {};
}

std::int64_t number_property(const WindowLayer& layer, const ControlRef& control,
                             Property property) {
    const PropertyValue value = layer.property_value(control, property);
    if (const std::int64_t* number = std::get_if<std::int64_t>(&value)) {
        return *number;
    }
    return 0;
}

WindowState window_state(const WindowLayer& layer, const WindowId& window) {
    // A read that finds no number gives 0, which casts to WindowState::normal.
    return static_cast<WindowState>(number_property(layer, {window, {}}, Property::window_state));
}

void set_window_state(WindowLayer& layer, const WindowId& window, WindowState state) {
    layer.assign_property({window, {}}, Property::window_state, static_cast<std::int64_t>(state));
}

} // namespace zorvane::ui
