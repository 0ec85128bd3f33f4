/*
 * Swaps a window's procedure for subclassed_procedure and keeps, in one table of the GUI thread,
 * the procedure it replaced with the subclass's procedure and data. Each message of a window in
 * the table goes to its subclass procedure, which hands on the rest through call_previous; a
 * window missing from the table gets DefWindowProcW. At WM_NCDESTROY the entry is dropped and the
 * previous procedure put back before it gets that last message.
 */
#include "ui/win32/subclass.h"

#include <unordered_map>

namespace zorvane::ui::win32 {

namespace {

struct Subclass {
    WNDPROC previous = nullptr;
    SubclassProcedure procedure = nullptr;
    DWORD_PTR data = 0;
};

// Only the GUI thread makes and reaches windows, so the table needs no lock.
std::unordered_map<HWND, Subclass>& subclasses() {
    static std::unordered_map<HWND, Subclass> table;
    return table;
}

LRESULT CALLBACK subclassed_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    const auto found = subclasses().find(hwnd);
    if (found == subclasses().end()) {
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    if (message == WM_NCDESTROY) {
        const WNDPROC previous = found->second.previous;
        subclasses().erase(found);
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        return CallWindowProcW(previous, hwnd, message, wparam, lparam);
    }
    // Copied out, as the procedure may subclass other windows and so rehash the table under the
    // iterator.
    const Subclass subclass = found->second;
    return subclass.procedure(hwnd, message, wparam, lparam, subclass.data);
}

} // namespace

LRESULT call_previous(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    const auto found = subclasses().find(hwnd);
    return found == subclasses().end()
               ? DefWindowProcW(hwnd, message, wparam, lparam)
               : CallWindowProcW(found->second.previous, hwnd, message, wparam, lparam);
}

void subclass_window(HWND hwnd, SubclassProcedure procedure, DWORD_PTR data) {
    if (!hwnd || subclasses().contains(hwnd)) {
        return;
    }
    subclasses()[hwnd] = {nullptr, procedure, data};
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&subclassed_procedure)));
    // A null previous procedure means the swap failed, and the window keeps its own procedure.
    if (!previous) {
        subclasses().erase(hwnd);
        return;
    }
    subclasses()[hwnd].previous = previous;
}

} // namespace zorvane::ui::win32
