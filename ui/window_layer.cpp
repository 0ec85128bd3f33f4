#include "ui/window_layer.h"

#include <algorithm>
#include <utility>

namespace zorvane::ui {

bool is_text_property(Property property) {
    return property == Property::label_text || property == Property::edit_text;
}

PropertyValue empty_value(Property property) {
    if (is_text_property(property)) {
        return Text{};
    }
    return std::int64_t{0};
}

WindowState requested_window_state(std::int64_t value) {
    return static_cast<WindowState>(std::clamp<std::int64_t>(value, 0, 3));
}

MenuCorner menu_corner(MenuMode mode, int pointer_x, int pointer_y) {
    if (mode == MenuMode::tray) {
        return {pointer_x - 5, pointer_y - 5};
    }
    return {pointer_x + 3, pointer_y + 3};
}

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
    return static_cast<WindowState>(number_property(layer, {window, {}}, Property::window_state));
}

void set_window_state(WindowLayer& layer, const WindowId& window, WindowState state) {
    layer.assign_property({window, {}}, Property::window_state, static_cast<std::int64_t>(state));
}

} // namespace zorvane::ui
