#pragma once

// Labels show their whole text. A figure cut short reads as another figure,
// so a single-line, left-aligned label draws its text over the free space to
// its right, up to label_gap pixels before the next control on its rows or
// the right edge of the window's client area; where even that is too narrow,
// its text is drawn smaller, never cut. The places stay where the window's
// definition puts them. Every real layer sizes its labels by label_width and
// its fonts by fitting_font_height; all in layout pixels (96 DPI),
// which a layer maps to the screen's scale as it maps every place.

#include "ui/window_definition.h"

#include <functional>

namespace zorvane::ui {

// What a label's text keeps free before the next control or the window's edge.
inline constexpr int label_gap = 2;

// The width of the rectangle label (a control of window) shows its text in.
// A single-line, left-aligned label reaches to label_gap pixels before the
// nearest control to its right that shares any of its rows (a label, edit
// box, button or check box), or before the right edge of the client area,
// client_width wide; so it may come out wider or narrower than defined, but
// at least one pixel wide. Any other label keeps its defined width.
int label_width(const WindowDefinition& window, const ControlDefinition& label, int client_width);

// Gives the width a text takes in the label's font at a character height.
using TextMeasure = std::function<int(int height)>;

// The largest character height from `height` down at which the text fits
// `width`, as measure tells: `height` itself when it fits, at least 1.
int fitting_font_height(int height, int width, const TextMeasure& measure);

} // namespace zorvane::ui
