#pragma once

// The behaviour every window layer owes the logic is written once, in
// window_layer_conformance.cpp, against WindowLayer and LayerDriver alone.
// Each layer's test program compiles that file and names its layer here:
//
//   LayerUnderTest layer_under_test() { return layer_driven_by<QtDriver>("qt"); }
//
// The suite's timers tick every few hundred milliseconds at most, so a real
// layer runs it in seconds; no test asserts how long anything took.

#include "tests/ui/conformance/layer_driver.h"

#include <utility>

namespace zorvane::ui {

LayerUnderTest layer_under_test();

// The main window of the window-layer tests: 435 x 417 with a fixed frame,
// centred when created, closed by Esc.
inline WindowDefinition test_main_window(const WindowId& id) {
    WindowDefinition window;
    window.id = id;
    window.title = "Zorvane";
    window.left = 50;
    window.top = 50;
    window.width = 435;
    window.height = 417;
    window.centred_at_creation = true;
    window.esc_closes = true;
    return window;
}

// The floating window of the window-layer tests: 100 x 100 at (0, 50),
// borderless, always on top and off the taskbar.
inline WindowDefinition test_floating_window(const WindowId& id) {
    WindowDefinition window;
    window.id = id;
    window.left = 0;
    window.top = 50;
    window.width = 100;
    window.height = 100;
    window.border = Border::none;
    window.system_menu = false;
    window.minimise_box = false;
    window.always_on_top = true;
    window.in_taskbar = false;
    return window;
}

// A control of the window-layer tests' windows: 60 x 24 at the top-left
// corner, unless placed.
inline ControlDefinition test_control(ControlKind kind, Text name,
                                      core::InputRule rule = core::InputRule::any) {
    ControlDefinition control;
    control.kind = kind;
    control.name = std::move(name);
    control.width = 60;
    control.height = 24;
    control.input_rule = rule;
    return control;
}

template <typename Driver>
LayerUnderTest layer_driven_by(const char* name) {
    return {name, []() -> std::unique_ptr<LayerDriver> { return std::make_unique<Driver>(); }};
}

} // namespace zorvane::ui
