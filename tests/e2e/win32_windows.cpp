// Lists the shown top-level windows as Windows sees them, one a line:
// "<left> <top> <width> <height> <extended style, hex> <title in UTF-8>".
// Outer rectangles come from GetWindowRect: under wine the X window is the
// client area and the window manager draws a frame of its own, so only the
// Win32 side knows the outer size the program asked for. Then, for each
// window, a line of what its thread holds the keyboard focus on, if anything:
// "focus <left> <top> <width> <height> <class> <text in UTF-8>", the
// rectangle in the window's client area.
//
//   win32_windows           the lines above
//   win32_windows --scale   per window "<awareness> <client width> <client
//                           height> <title>", the awareness 0 for a program
//                           unaware of display scaling, 1 for one aware of
//                           the system's scale, 2 for one aware of each
//                           screen's
//   win32_windows --foreground
//                           "foreground <class> <title>" of the window that
//                           takes the keyboard now, and "focus <class>
//                           <text>" of the control in it that has the focus;
//                           "foreground none" when no window is active
//
// It starts with Zorvane.exe's manifest: aware of each screen's scale, it
// sees every window in device pixels, never scaled for it.

#include <cstdio>
#include <string>

#include <windows.h>

namespace {

std::string utf8(const wchar_t* text) {
    char made[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, made, sizeof(made), nullptr, nullptr);
    return made;
}

std::string title_of(HWND window) {
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    return utf8(title);
}

std::string class_of(HWND window) {
    wchar_t kind[64] = {};
    GetClassNameW(window, kind, 64);
    return utf8(kind);
}

// A control's text through WM_GETTEXT, which the system carries across
// processes.
std::string text_of(HWND control) {
    wchar_t text[256] = {};
    SendMessageTimeoutW(control, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        2000, nullptr);
    return utf8(text);
}

void list_focus(HWND window) {
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) ||
        !thread.hwndFocus || GetAncestor(thread.hwndFocus, GA_ROOT) != window) {
        return;
    }
    RECT place{};
    GetWindowRect(thread.hwndFocus, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    std::printf("focus %ld %ld %ld %ld %s %s\n", place.left, place.top, place.right - place.left,
                place.bottom - place.top, class_of(thread.hwndFocus).c_str(),
                text_of(thread.hwndFocus).c_str());
}

BOOL CALLBACK list_window(HWND window, LPARAM) {
    if (!IsWindowVisible(window)) {
        return TRUE;
    }
    RECT outer{};
    GetWindowRect(window, &outer);
    const auto extended = static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    std::printf("%ld %ld %ld %ld %lx %s\n", outer.left, outer.top, outer.right - outer.left,
                outer.bottom - outer.top, extended, title_of(window).c_str());
    list_focus(window);
    return TRUE;
}

BOOL CALLBACK list_scale(HWND window, LPARAM) {
    if (!IsWindowVisible(window)) {
        return TRUE;
    }
    RECT client{};
    GetClientRect(window, &client);
    const DPI_AWARENESS awareness =
        GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(window));
    std::printf("%d %ld %ld %s\n", static_cast<int>(awareness), client.right, client.bottom,
                title_of(window).c_str());
    return TRUE;
}

void list_foreground() {
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    HWND foreground = GetForegroundWindow();
    if (!foreground) {
        std::printf("foreground none\n");
        return;
    }
    std::printf("foreground %s %s\n", class_of(foreground).c_str(), title_of(foreground).c_str());
    if (GetGUIThreadInfo(GetWindowThreadProcessId(foreground, nullptr), &thread) &&
        thread.hwndFocus) {
        std::printf("focus %s %s\n", class_of(thread.hwndFocus).c_str(),
                    text_of(thread.hwndFocus).c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string option = argc > 1 ? argv[1] : "";
    if (option == "--foreground") {
        list_foreground();
        return 0;
    }
    EnumWindows(option == "--scale" ? &list_scale : &list_window, 0);
    return 0;
}
