/*
 * Finds the DPI each window stands at and the sizes the system gives at that DPI. The system's
 * per-screen calls are looked up once, in scale_calls, and every function here tests a call for
 * null before using it, falling back to older calls. window_scale tries the window's own DPI, then
 * its screen's, then the DPI the session started with. primary_scale does the same for the primary
 * screen. system_metric and WindowFrame ask the per-DPI calls when they exist; otherwise they take
 * the system's figures and scale them from the system DPI to the one asked for.
 */
#include "ui/win32/display_scale.h"

#include "ui/win32/system_calls.h"

#include <algorithm>
#include <optional>

namespace zorvane::ui::win32 {

namespace {

// The per-screen calls, where the system has them: user32's from Windows 10
// 1607 on, shcore's GetDpiForMonitor from Windows 8.1 on.
struct ScaleCalls {
    UINT(WINAPI* dpi_for_window)(HWND) = nullptr;
    int(WINAPI* metric_for_dpi)(int, UINT) = nullptr;
    BOOL(WINAPI* adjust_for_dpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
    HRESULT(WINAPI* dpi_for_monitor)(HMONITOR, int, UINT*, UINT*) = nullptr;
};

// Built once, on the first call, as a function-local static; a call the system lacks stays a null
// pointer.
const ScaleCalls& scale_calls() {
    static const ScaleCalls calls = [] {
        ScaleCalls found;
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        look_up(found.dpi_for_window, user32, "GetDpiForWindow");
        look_up(found.metric_for_dpi, user32, "GetSystemMetricsForDpi");
        look_up(found.adjust_for_dpi, user32, "AdjustWindowRectExForDpi");
        // Windows 7 and 8 have no shcore.dll.
        look_up(found.dpi_for_monitor, load_system_library(L"shcore.dll"), "GetDpiForMonitor");
        return found;
    }();
    return calls;
}

// The one DPI of every screen where the system knows no other: the one the
// session started with, which holds until it ends.
Scale system_scale() {
    static const Scale scale = [] {
        HDC screen = GetDC(nullptr);
        // With no screen DC, the session counts as 96 DPI.
        const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : layout_dpi;
        if (screen) {
            ReleaseDC(nullptr, screen);
        }
        return Scale(dpi);
    }();
    return scale;
}

// The DPI of a screen, from Windows 8.1 on.
std::optional<Scale> monitor_scale(HMONITOR monitor) {
    const ScaleCalls& calls = scale_calls();
    UINT dpi_x = 0;
    UINT dpi_y = 0;
    // Only the horizontal DPI is used, and a zero counts as failure so the caller falls back.
    if (calls.dpi_for_monitor && monitor &&
        SUCCEEDED(calls.dpi_for_monitor(monitor, 0 /* MDT_EFFECTIVE_DPI */, &dpi_x, &dpi_y)) &&
        dpi_x > 0) {
        return Scale(static_cast<int>(dpi_x));
    }
    return std::nullopt;
}

} // namespace

RECT Scale::to_device(const Rect& layout) const {
    return {to_device(layout.left), to_device(layout.top), to_device(layout.left + layout.width),
            to_device(layout.top + layout.height)};
}

Rect Scale::to_layout(const RECT& device) const {
    const int left = to_layout(device.left);
    const int top = to_layout(device.top);
    return {left, top, to_layout(device.right) - left, to_layout(device.bottom) - top};
}

Scale window_scale(HWND hwnd) {
    const ScaleCalls& calls = scale_calls();
    if (calls.dpi_for_window && hwnd) {
        // A zero from the call falls through to the screen's DPI.
        if (const UINT dpi = calls.dpi_for_window(hwnd); dpi > 0) {
            return Scale(static_cast<int>(dpi));
        }
    }
    // MONITOR_DEFAULTTONEAREST gives a screen even for a window off every screen; system_scale is
    // cached, so building the fallback each time costs little.
    return monitor_scale(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST))
        .value_or(system_scale());
}

Scale primary_scale() {
    return monitor_scale(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY))
        .value_or(system_scale());
}

int system_metric(int index, const Scale& scale) {
    const ScaleCalls& calls = scale_calls();
    if (calls.metric_for_dpi) {
        return calls.metric_for_dpi(index, static_cast<UINT>(scale.dpi()));
    }
    // The system's metrics are for its own scale: taken to the one asked for.
    return MulDiv(GetSystemMetrics(index), scale.dpi(), system_scale().dpi());
}

WindowFrame::WindowFrame(DWORD style, DWORD extended)
    : style_(style)
    , extended_(extended) {}

SIZE WindowFrame::frame(const Scale& scale) const {
    RECT around{};
    const ScaleCalls& calls = scale_calls();
    if (calls.adjust_for_dpi) {
        calls.adjust_for_dpi(&around, style_, FALSE, extended_, static_cast<UINT>(scale.dpi()));
        // The rectangle starts empty, so after the call its width and height are the frame's
        // alone; for example, left -8 and right 8 give 16.
        return {around.right - around.left, around.bottom - around.top};
    }
    AdjustWindowRectEx(&around, style_, FALSE, extended_);
    // Without the per-DPI call, the frame is measured at the system DPI and taken to the one asked
    // for.
    const int system_dpi = system_scale().dpi();
    return {MulDiv(around.right - around.left, scale.dpi(), system_dpi),
            MulDiv(around.bottom - around.top, scale.dpi(), system_dpi)};
}

// The client area is what scales: the frame is the system's at each scale.
SIZE WindowFrame::to_device(int layout_width, int layout_height, const Scale& scale) const {
    // Scale() is 96 DPI, the frame that the layout's outer sizes include.
    const SIZE layout_frame = frame(Scale());
    const SIZE device_frame = frame(scale);
    // For example, a layout width of 400 with a 96-DPI frame of 16 leaves a client of 384, which
    // is 576 at 144 DPI; with a frame of 24 there, the outer width is 600.
    const int client_width = std::max(0, layout_width - static_cast<int>(layout_frame.cx));
    const int client_height = std::max(0, layout_height - static_cast<int>(layout_frame.cy));
    return {scale.to_device(client_width) + device_frame.cx,
            scale.to_device(client_height) + device_frame.cy};
}

SIZE WindowFrame::to_layout(int device_width, int device_height, const Scale& scale) const {
    const SIZE layout_frame = frame(Scale());
    const SIZE device_frame = frame(scale);
    // This is the reverse of to_device: 600 less 24 is 576, which is 384 in layout pixels, plus 16
    // gives 400; a size smaller than the frame clamps its client to 0.
    const int client_width = std::max(0, device_width - static_cast<int>(device_frame.cx));
    const int client_height = std::max(0, device_height - static_cast<int>(device_frame.cy));
    return {scale.to_layout(client_width) + layout_frame.cx,
            scale.to_layout(client_height) + layout_frame.cy};
}

} // namespace zorvane::ui::win32
