/*
 * Turns the main window's description into a live definition by binding each event and control to
 * a free function. Every handler captures this and passes along the window layer, the page files
 * or the quote service, so a MainWindow must outlive the definition it hands out. closing_ carries
 * what a close request settled over to the will-be-destroyed handler that follows it. Slot and
 * index timers are bound in loops, each lambda keeping the slot or row it refreshes.
 */
#include "main_window/main_window.h"

#include "main_window/controls.h"
#include "main_window/description.h"
#include "main_window/lifecycle.h"
#include "main_window/tray.h"
#include "portfolio/page_files.h"
#include "portfolio/page_navigation.h"
#include "quotes/index_strip.h"
#include "quotes/slot_refresh.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace zorvane::main_window {

namespace {

// The control of that name in a definition; nullptr when there is none.
ui::ControlDefinition* find_control(ui::WindowDefinition& definition, std::string_view name) {
    // A linear search that stops at the first match, so with duplicate names only the first
    // control would get a handler.
    const auto found =
        std::find_if(definition.controls.begin(), definition.controls.end(),
                     [name](const ui::ControlDefinition& control) { return control.name == name; });
    return found == definition.controls.end() ? nullptr : &*found;
}

} // namespace

MainWindow::MainWindow(ui::WindowLayer& layer, core::FileSystem& files,
                       const quotes::QuoteService& quotes)
    : layer_(layer)
    , pages_(files)
    , quotes_(quotes) {}

ui::WindowDefinition MainWindow::definition() {
    ui::WindowDefinition window = description();
    const auto bind = [&window](std::string_view name) -> ui::ControlDefinition& {
        // Every name bound here is one the description defines.
        ui::ControlDefinition* control = find_control(window, name);
        // In a debug build, a name that the description does not define stops here.
        assert(control != nullptr && "a handler bound to a control the window lacks");
        return *control;
    };

    window.on_created = [this] { main_window_created(layer_, pages_); };
    window.on_moved = [this] { main_window_minimised(layer_); };
    window.on_close_requested = [this] {
        return main_window_close_requested(layer_, pages_, closing_);
    };
    window.on_will_be_destroyed = [this] {
        // std::exchange passes on the settled Closing and resets closing_, so a later close starts
        // again with save_tried false and no answer.
        main_window_closing(layer_, pages_, std::exchange(closing_, {}));
    };
    window.on_session_ending = [this] { session_ending(layer_, pages_); };
    window.on_tray_event = [this](ui::TrayEvent code) { tray_icon_event(layer_, code); };
    namespace name = control;
    bind(name::floating_box).on_clicked = [this] { floating_window_toggled(layer_, pages_); };
    for (const TrayMenuItem& item : tray_menu_items()) {
        // The item's handler is copied into the lambda, which then calls it with this window's
        // layer.
        bind(item.name).on_selected = [this, handler = item.on_selected] { handler(layer_); };
    }

    for (int slot = 1; slot <= slot_count; ++slot) {
        const SlotControls& controls = slot_controls()[static_cast<std::size_t>(slot - 1)];
        // The slot number is captured by value, so each of the eight timers refreshes only its own
        // slot, from 1 to 8.
        bind(controls.timer).on_periodic = [this, slot] {
            quotes::refresh_slot(layer_, quotes_, slot);
        };
    }
    for (const quotes::IndexRow& row : quotes::index_rows()) {
        // The row is captured by reference and is read each time the timer fires.
        bind(row.timer).on_periodic = [this, &row] {
            quotes::refresh_index_label(layer_, quotes_, row);
        };
    }
    bind(name::read_button).on_clicked = [this] { portfolio::read_page_clicked(layer_, pages_); };
    bind(name::save_button).on_clicked = [this] { portfolio::save_page_clicked(layer_, pages_); };
    bind(name::previous_page_button).on_clicked = [this] {
        portfolio::previous_page(layer_, pages_);
    };
    bind(name::next_page_button).on_clicked = [this] { portfolio::next_page(layer_, pages_); };
    return window;
}

} // namespace zorvane::main_window
