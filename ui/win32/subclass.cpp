#include "ui/win32/subclass.h"

namespace zorvane::ui::win32 {

namespace {

struct Subclass {
    SubclassProcedure procedure;
    DWORD_PTR data;
    WNDPROC previous;
};

constexpr wchar_t subclass_property[] = L"ZorvaneSubclass";

Subclass* subclass_of(HWND hwnd) {
    return static_cast<Subclass*>(GetPropW(hwnd, subclass_property));
}

LRESULT CALLBACK subclassed_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Subclass* subclass = subclass_of(hwnd);
    if (!subclass) {
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    if (message == WM_NCDESTROY) {
        const WNDPROC previous = subclass->previous;
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropW(hwnd, subclass_property);
        delete subclass;
        return CallWindowProcW(previous, hwnd, message, wparam, lparam);
    }
    return subclass->procedure(hwnd, message, wparam, lparam, subclass->data);
}

} // namespace

LRESULT call_previous(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    const Subclass* subclass = subclass_of(hwnd);
    return subclass ? CallWindowProcW(subclass->previous, hwnd, message, wparam, lparam)
                    : DefWindowProcW(hwnd, message, wparam, lparam);
}

void subclass_window(HWND hwnd, SubclassProcedure procedure, DWORD_PTR data) {
    if (!hwnd || subclass_of(hwnd)) {
        return;
    }
    auto* subclass = new Subclass{procedure, data, nullptr};
    if (!SetPropW(hwnd, subclass_property, subclass)) {
        delete subclass;
        return;
    }
    subclass->previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&subclassed_procedure)));
}

} // namespace zorvane::ui::win32
