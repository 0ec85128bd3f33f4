/*
 * Makes the program's real window layer the Qt one, built fresh on each call.
 */
#include "ui/real_window_layer.h"

#include "ui/qt/qt_window_layer.h"

namespace zorvane::ui {

std::unique_ptr<WindowLayer> make_real_window_layer() {
    return std::make_unique<qt::QtWindowLayer>();
}

} // namespace zorvane::ui
