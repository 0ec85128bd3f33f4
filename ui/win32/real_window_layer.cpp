/*
 * The real window layer on Windows: a new Win32 window layer, owned by the caller.
 */
#include "ui/real_window_layer.h"

#include "ui/win32/win32_window_layer.h"

namespace zorvane::ui {

std::unique_ptr<WindowLayer> make_real_window_layer() {
    return std::make_unique<win32::Win32WindowLayer>();
}

} // namespace zorvane::ui
