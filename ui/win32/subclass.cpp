#include "ui/win32/subclass.h"

#include <commctrl.h>

namespace zorvane::ui::win32 {

namespace {

// The subclass's id is its procedure.
LRESULT CALLBACK subclassed_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                      UINT_PTR id, DWORD_PTR data) {
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, &subclassed_procedure, id);
        return DefSubclassProc(hwnd, message, wparam, lparam);
    }
    return reinterpret_cast<SubclassProcedure>(id)(hwnd, message, wparam, lparam, data);
}

} // namespace

LRESULT call_previous(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefSubclassProc(hwnd, message, wparam, lparam);
}

void subclass_window(HWND hwnd, SubclassProcedure procedure, DWORD_PTR data) {
    if (hwnd) {
        SetWindowSubclass(hwnd, &subclassed_procedure, reinterpret_cast<UINT_PTR>(procedure), data);
    }
}

} // namespace zorvane::ui::win32
