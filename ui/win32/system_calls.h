#pragma once

// Calls of the system looked up at run time: those a Windows version may
// lack, and those of libraries loaded only when needed.

#include <windows.h>

namespace zorvane::ui::win32 {

// Sets call to the function name of module; whether the module has it (a
// null module has none, and call stays as it was).
template <typename Call>
bool look_up(Call& call, HMODULE module, const char* name) {
    if (!module) {
        return false;
    }
    // Through void (*)(), which any function pointer may pass.
    call = reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return call != nullptr;
}

// A library of the system, from the system's folder only.
inline HMODULE load_system_library(const wchar_t* name) {
    return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace zorvane::ui::win32
