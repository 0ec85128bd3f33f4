#pragma once

// The Win32 layer's edge between the logic's pixels and the screen's. The
// logic places and sizes everything in layout pixels, 96 to the inch;
// each window stands at the DPI of the screen it is on, and every place,
// size, font height and picture crosses to the screen through that window's
// Scale, here and nowhere else. At 96 DPI every figure crosses unchanged.
//
// The system's per-screen calls (Windows 10 from 1607) are looked up when
// first needed: Windows 7 and 8 lack them and have one DPI for every screen,
// the system's, which the program then takes for all.

#include "ui/native_layer.h"

#include <windows.h>

namespace zorvane::ui::win32 {

inline constexpr int layout_dpi = 96;

class Scale {
public:
    constexpr Scale() = default;
    constexpr explicit Scale(int dpi)
        : dpi_(dpi > 0 ? dpi : layout_dpi) {}

    constexpr int dpi() const { return dpi_; }

    // To the nearest pixel, halves away from zero. From layout pixels to
    // device pixels and back gives the same figure again at any DPI from 96 up.
    int to_device(int layout) const { return MulDiv(layout, dpi_, layout_dpi); }
    int to_layout(int device) const { return MulDiv(device, layout_dpi, dpi_); }
    // Edges are scaled, not sizes, so that controls side by side stay so.
    RECT to_device(const Rect& layout) const;
    Rect to_layout(const RECT& device) const;
    POINT to_device(Point layout) const { return {to_device(layout.x), to_device(layout.y)}; }
    Point to_layout(POINT device) const { return {to_layout(device.x), to_layout(device.y)}; }

    friend constexpr bool operator==(const Scale&, const Scale&) = default;

private:
    int dpi_ = layout_dpi;
};

// The scale of the screen the window stands on.
Scale window_scale(HWND hwnd);
// The primary screen's scale.
Scale primary_scale();
// A system metric (SM_CXSMICON, ...) at a scale.
int system_metric(int index, const Scale& scale);

// A window's outer rectangle and the layout's, where the window's frame
// (caption and borders) is the system's at each scale and only the client
// area scales: the outer size the layout gives less the frame at 96 DPI is
// the client area, which scales.
class WindowFrame {
public:
    WindowFrame(DWORD style, DWORD extended);
    // Outer size on the screen at scale, for an outer size of the layout.
    SIZE to_device(int layout_width, int layout_height, const Scale& scale) const;
    // The layout's outer size for an outer size on the screen at scale.
    SIZE to_layout(int device_width, int device_height, const Scale& scale) const;

private:
    SIZE frame(const Scale& scale) const;
    DWORD style_;
    DWORD extended_;
};

} // namespace zorvane::ui::win32
