#include "main_window/tray.h"

#include "assets/program_icon.h"
#include "main_window/controls.h"

namespace zorvane::main_window {

const std::string_view tray_menu_name = "托盘";

namespace {

// The rows of the tray menu, in menu order.
constexpr TrayMenuItem tray_menu_rows[] = {
    {"打开", "打开", &tray_open_selected},
    {"退出", "退出", &tray_exit_selected},
};

const ui::ControlRef whole_window{window_id, {}};

void show_restored_and_centred(ui::WindowLayer& layer) {
    layer.assign_property(whole_window, ui::Property::window_shown, std::int64_t{1});
    ui::set_window_state(layer, window_id, ui::WindowState::restore_centred);
}

} // namespace

std::span<const TrayMenuItem> tray_menu_items() {
    return tray_menu_rows;
}

void show_tray_icon(ui::WindowLayer& layer) {
    layer.update_tray_icon(window_id, assets::program_icon(), "Zorvane");
}

void remove_tray_icon(ui::WindowLayer& layer) {
    layer.update_tray_icon(window_id, {}, {});
}

void main_window_minimised(ui::WindowLayer& layer) {
    if (ui::window_state(layer, window_id) != ui::WindowState::minimised) {
        return;
    }
    // Hiding also takes the window's button off the taskbar.
    layer.assign_property(whole_window, ui::Property::window_shown, std::int64_t{0});
    show_tray_icon(layer);
}

void tray_icon_event(ui::WindowLayer& layer, ui::TrayEvent code) {
    switch (code) {
    case ui::TrayEvent::double_clicked:
        show_restored_and_centred(layer);
        break;
    case ui::TrayEvent::context_menu:
        layer.show_context_menu(window_id, ui::Text(tray_menu_name), ui::MenuMode::tray);
        break;
    default:
        // A single click, and whatever else the icon reports, does nothing.
        break;
    }
}

void main_window_requested(ui::WindowLayer& layer) {
    if (layer.window_exists(window_id)) {
        show_restored_and_centred(layer);
    } else {
        layer.open_window(window_id);
    }
}

void tray_open_selected(ui::WindowLayer& layer) {
    show_restored_and_centred(layer);
}

void tray_exit_selected(ui::WindowLayer& layer) {
    // Nothing is saved and nothing asked; the icon goes with the process.
    layer.end_program(0);
}

} // namespace zorvane::main_window
