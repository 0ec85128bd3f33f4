#pragma once

// Subclassing a control through the common controls' SetWindowSubclass: the
// procedure sees each message first and hands on what it does not keep with
// call_previous. The subclass goes when the control goes.

#include <windows.h>

namespace zorvane::ui::win32 {

using SubclassProcedure = LRESULT (*)(HWND, UINT, WPARAM, LPARAM, DWORD_PTR data);

void subclass_window(HWND hwnd, SubclassProcedure procedure, DWORD_PTR data);
// The procedure the control had before it was subclassed.
LRESULT call_previous(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace zorvane::ui::win32
