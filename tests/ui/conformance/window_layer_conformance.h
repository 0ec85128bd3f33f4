#pragma once

// The behaviour every window layer owes the logic is written once, in
// window_layer_conformance.cpp, against WindowLayer and LayerDriver alone.
// Each layer's test program compiles that file and names its layer here:
//
//   LayerUnderTest layer_under_test() { return {"qt", &make_qt_driver}; }
//
// The suite's timers tick every few hundred milliseconds at most, so a real
// layer runs it in seconds; no test asserts how long anything took.

#include "tests/ui/conformance/layer_driver.h"

namespace zorvane::ui {

LayerUnderTest layer_under_test();

} // namespace zorvane::ui
