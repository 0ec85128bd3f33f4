// The Win32 layer's tray entries: one per window, with the identifier 100,
// whose mouse actions come back to the window as message_tray.

#include "ui/win32/win32_hooks.h"
#include "ui/win32/win32_text.h"

#include <shellapi.h>

namespace zorvane::ui::win32 {

// Windows always has a notification area: the shell keeps one.
bool Win32Hooks::tray_available() {
    return true;
}

bool Win32Hooks::notify(const OpenWindow& window, DWORD action) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = native(window).hwnd;
    data.uID = tray_entry_id;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = message_tray;
    data.hIcon = native(window).tray_icon;
    to_wide_into(window.tray_tip.value_or(Text{}), data.szTip, std::size(data.szTip));
    return Shell_NotifyIconW(action, &data) != FALSE;
}

void Win32Hooks::show_tray_icon(OpenWindow& window, const core::ByteBuffer& icon) {
    Win32Window& made = native(window);
    // At the small-icon size of the scale of the primary screen, where the
    // notification area is.
    const Scale scale = primary_scale();
    HICON replacement = icon_from_file_bytes(icon, system_metric(SM_CXSMICON, scale),
                                             system_metric(SM_CYSMICON, scale));
    if (made.tray_icon) {
        DestroyIcon(made.tray_icon);
    }
    made.tray_icon = replacement;
    // At once, though the shell may take a while to answer: under wine an
    // entry docked into the notification area while a window of ours is
    // active takes the keyboard focus to the icon's own window, so at
    // start-up it must come before the main window is shown.
    show_tray(window);
}

// Shows the window's entry: modified in place when the shell has it, else
// added, and added again every second until the shell takes it.
void Win32Hooks::show_tray(OpenWindow& window) {
    Win32Window& made = native(window);
    if (made.tray_shown && notify(window, NIM_MODIFY)) {
        return;
    }
    made.tray_shown = notify(window, NIM_ADD);
    if (made.tray_shown) {
        KillTimer(made.hwnd, tray_retry_timer);
    } else {
        SetTimer(made.hwnd, tray_retry_timer, tray_retry_ms, nullptr);
    }
}

void Win32Hooks::remove_tray_icon(OpenWindow& window) {
    Win32Window& made = native(window);
    if (made.tray_shown) {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof(data);
        data.hWnd = made.hwnd;
        data.uID = tray_entry_id;
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
    KillTimer(made.hwnd, tray_retry_timer);
    made.tray_shown = false;
    if (made.tray_icon) {
        DestroyIcon(made.tray_icon);
        made.tray_icon = nullptr;
    }
}

void Win32Hooks::tray_message(OpenWindow& window, LPARAM lparam) {
    const WindowId& id = window.id();
    switch (LOWORD(lparam)) {
    case WM_LBUTTONUP:
        layer().tray_event(id, window.serial, TrayEvent::released);
        break;
    case WM_LBUTTONDBLCLK:
        layer().tray_event(id, window.serial, TrayEvent::double_clicked);
        break;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
        layer().tray_event(id, window.serial, TrayEvent::context_menu);
        break;
    default:
        break;
    }
}

} // namespace zorvane::ui::win32
