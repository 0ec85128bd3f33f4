#pragma once

// Subclassing a window of this thread: the procedure sees each message first
// and hands on what it does not keep with call_previous. The subclass goes
// when the window goes.
//
// The procedure the window had and the data are kept in the program, not in
// window properties as the common controls' SetWindowSubclass keeps them:
// under wine each property read is a trip to the server, two of them for
// every message, which cost the start-up's seventy controls more than their
// creation did.

#include <windows.h>

namespace zorvane::ui::win32 {

using SubclassProcedure = LRESULT (*)(HWND, UINT, WPARAM, LPARAM, DWORD_PTR data);

// Once per window.
void subclass_window(HWND hwnd, SubclassProcedure procedure, DWORD_PTR data);
// The procedure the window had before it was subclassed.
LRESULT call_previous(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace zorvane::ui::win32
