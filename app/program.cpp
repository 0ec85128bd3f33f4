#include "app/program.h"

#include "app/lifecycle.h"
#include "app/main_window.h"
#include "app/tray.h"
#include "portfolio/page_files.h"
#include "portfolio/page_navigation.h"
#include "quotes/index_strip.h"
#include "quotes/slot_refresh.h"
#include "ui/main_window_controls.h"
#include "ui/window_ids.h"

#include <cassert>

namespace zorvane::app {

Program::Program(ui::WindowLayer& layer, core::FileSystem& files,
                 const quotes::QuoteService& quotes)
    : layer_(layer)
    , files_(files)
    , quotes_(quotes)
    , pages_(files)
    , floating_(layer, files, quotes) {}

ui::WindowDefinition Program::main_window_definition() {
    ui::WindowDefinition window = main_window_description();
    const auto bind = [&window](std::string_view name) -> ui::ControlDefinition& {
        // Every name bound here is one the description defines.
        ui::ControlDefinition* control = find_control(window, name);
        assert(control != nullptr && "a handler bound to a control the window lacks");
        return *control;
    };

    window.on_created = [this] { main_window_created(layer_, pages_); };
    window.on_moved = [this] { main_window_minimised(layer_); };
    window.on_will_be_destroyed = [this] { main_window_closing(layer_, pages_); };
    window.on_tray_event = [this](ui::TrayEvent code) { tray_icon_event(layer_, code); };
    namespace name = ui::main_control;
    bind(name::floating_box).on_clicked = [this] { floating_window_toggled(layer_, pages_); };
    bind(name::tray_open_item).on_selected = [this] { tray_open_selected(layer_); };
    bind(name::tray_exit_item).on_selected = [this] { tray_exit_selected(layer_); };

    for (int slot = 1; slot <= ui::slot_count; ++slot) {
        const ui::SlotControls& controls = ui::slot_controls()[static_cast<std::size_t>(slot - 1)];
        bind(controls.timer).on_periodic = [this, slot] {
            quotes::refresh_slot(layer_, quotes_, slot);
        };
    }
    for (const quotes::IndexRow& row : quotes::index_rows()) {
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

void Program::start() {
    layer_.define_window(main_window_definition());
    layer_.define_window(floating_.definition());
    layer_.open_window(ui::main_window_id);
}

int Program::run() {
    start();
    return layer_.run();
}

} // namespace zorvane::app
