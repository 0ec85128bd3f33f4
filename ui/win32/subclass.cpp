#include "ui/win32/subclass.h"

#include <unordered_map>

namespace zorvane::ui::win32 {

namespace {

struct Subclass {
    SubclassProcedure procedure = nullptr;
    DWORD_PTR data = 0;
    WNDPROC previous = nullptr;
};

// By window; windows are made, subclassed and destroyed on the GUI thread.
std::unordered_map<HWND, Subclass>& subclasses() {
    static std::unordered_map<HWND, Subclass> table;
    return table;
}

LRESULT CALLBACK subclassed_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    const auto it = subclasses().find(hwnd);
    if (it == subclasses().end()) {
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    if (message == WM_NCDESTROY) {
        const WNDPROC previous = it->second.previous;
        subclasses().erase(it);
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        return CallWindowProcW(previous, hwnd, message, wparam, lparam);
    }
    // Copied: the procedure may destroy the window, and the table entry with it.
    const Subclass subclass = it->second;
    return subclass.procedure(hwnd, message, wparam, lparam, subclass.data);
}

} // namespace

LRESULT call_previous(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    const auto it = subclasses().find(hwnd);
    return it == subclasses().end()
               ? DefWindowProcW(hwnd, message, wparam, lparam)
               : CallWindowProcW(it->second.previous, hwnd, message, wparam, lparam);
}

void subclass_window(HWND hwnd, SubclassProcedure procedure, DWORD_PTR data) {
    if (!hwnd) {
        return;
    }
    const auto [it, added] = subclasses().try_emplace(hwnd);
    Subclass& subclass = it->second;
    subclass.procedure = procedure;
    subclass.data = data;
    if (!added) {
        return;
    }
    subclass.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&subclassed_procedure)));
    if (!subclass.previous) {
        subclasses().erase(hwnd);
    }
}

} // namespace zorvane::ui::win32
