#pragma once

// Subclassing a window of the GUI thread: the procedure sees each message
// first and hands on what it does not keep with call_previous. The
// subclasses are kept in the program's own table rather than in a window
// property, as the common controls' SetWindowSubclass keeps them: wine asks
// its server for a property, and then for every message the controls get
// (some hundred a second with eight holdings). The subclass goes when the
// window goes.

#include <windows.h>

namespace zorvane::ui::win32 {

using SubclassProcedure = LRESULT (*)(HWND, UINT, WPARAM, LPARAM, DWORD_PTR data);

void subclass_window(HWND hwnd, SubclassProcedure procedure, DWORD_PTR data);
// The procedure the window had before it was subclassed.
LRESULT call_previous(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace zorvane::ui::win32
