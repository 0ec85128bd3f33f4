// Lists the shown top-level windows as Windows sees them, one a line:
// "<left> <top> <width> <height> <extended style, hex> <title in UTF-8>".
// Outer rectangles come from GetWindowRect: under wine the X window is the
// client area and the window manager draws a frame of its own, so only the
// Win32 side knows the outer size the program asked for.

#include <cstdio>
#include <string>

#include <windows.h>

namespace {

BOOL CALLBACK list_window(HWND window, LPARAM) {
    if (!IsWindowVisible(window)) {
        return TRUE;
    }
    RECT outer{};
    GetWindowRect(window, &outer);
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    char utf8[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8, sizeof(utf8), nullptr, nullptr);
    const auto extended = static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    std::printf("%ld %ld %ld %ld %lx %s\n", outer.left, outer.top, outer.right - outer.left,
                outer.bottom - outer.top, extended, utf8);
    return TRUE;
}

} // namespace

int main() {
    EnumWindows(&list_window, 0);
    return 0;
}
