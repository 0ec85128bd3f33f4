/*
 * Computes how far a single-line, left-aligned label may stretch and the largest font height at
 * which its text fits. label_width scans the window's other on-screen controls for the nearest one
 * to the label's right that shares its rows. fitting_font_height steps the height down one pixel
 * at a time.
 */
#include "ui/label_space.h"

#include <algorithm>

namespace zorvane::ui {

namespace {

// The kinds of control that stand on the window and take room.
bool takes_room(ControlKind kind) {
    switch (kind) {
    case ControlKind::label:
    case ControlKind::edit_box:
    case ControlKind::button:
    case ControlKind::check_box:
        return true;
    case ControlKind::timer:
    case ControlKind::menu:
    case ControlKind::menu_item:
        return false;
    }
    return false;
}

bool share_rows(const ControlDefinition& a, const ControlDefinition& b) {
    // Rows are half-open ranges. A control at top 10, height 20 and one at top 30 share no row,
    // because 30 < 10 + 20 is false.
    return a.top < b.top + b.height && b.top < a.top + a.height;
}

} // namespace

int label_width(const WindowDefinition& window, const ControlDefinition& label, int client_width) {
    if (label.kind != ControlKind::label || label.word_wrap ||
        label.horizontal_align != HorizontalAlign::left) {
        return label.width;
    }
    int right = client_width;
    for (const ControlDefinition& other : window.controls) {
        if (&other != &label && takes_room(other.kind) && other.left > label.left &&
            share_rows(other, label)) {
            right = std::min(right, other.left);
        }
    }
    // Example: client_width 200, label.left 10 and the nearest control at 120 give 120 - 2 - 10 =
    // 108. A control starting one or two pixels right of the label gives zero or less, which is
    // raised to 1.
    return std::max(1, right - label_gap - label.left);
}

int fitting_font_height(int height, int width, const TextMeasure& measure) {
    // This is a linear search that calls measure once per height tried. A starting height of 1 or
    // less returns 1 without measuring.
    while (height > 1 && measure(height) > width) {
        --height;
    }
    return std::max(height, 1);
}

} // namespace zorvane::ui
