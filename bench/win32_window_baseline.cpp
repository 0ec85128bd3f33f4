// The baseline of bench/windows_desktop_bench.sh: the least a Win32 program
// does to show a window, titled "baseline", linked the way Zorvane.exe is and
// started the same way: with Zorvane.exe's manifest, so that the common
// controls of version 6 draw its one button, as they draw Zorvane.exe's.

#include <windows.h>

namespace {

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

int main() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    window_class.lpszClassName = L"baseline";
    RegisterClassW(&window_class);
    HWND window = CreateWindowExW(0, L"baseline", L"baseline", WS_OVERLAPPEDWINDOW, 100, 100, 435,
                                  417, nullptr, nullptr, window_class.hInstance, nullptr);
    CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 344,
                    288, 80, 24, window, nullptr, window_class.hInstance, nullptr);
    ShowWindow(window, SW_SHOW);
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
