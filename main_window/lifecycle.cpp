#include "main_window/lifecycle.h"

#include "floating/floating_window.h"
#include "main_window/controls.h"
#include "main_window/tray.h"
#include "portfolio/page_files.h"

#include <cassert>

namespace zorvane::main_window {

namespace {

const ui::ControlRef floating_box{window_id, ui::Text(control::floating_box)};
constexpr char closing_question[] = "是否保留悬浮窗?";
constexpr char closing_caption[] = "关闭提示";

void tick_floating_box(ui::WindowLayer& layer) {
    layer.assign_property(floating_box, ui::Property::box_ticked, std::int64_t{1});
}

} // namespace

void main_window_created(ui::WindowLayer& layer, portfolio::PageFiles& pages) {
    pages.files().create_folder(portfolio::page_folder_path(pages.files()));
    // The page number box holds its initial "1" here, so this loads page 1.
    assert(ui::text_property(layer, {window_id, ui::Text(control::page_number_box)},
                             ui::Property::edit_text) == "1");
    portfolio::load_page(layer, pages);
    show_floating_window(layer);
    tick_floating_box(layer);
}

void show_floating_window(ui::WindowLayer& layer) {
    if (layer.window_exists(floating::window_id)) {
        return;
    }
    layer.open_window(floating::window_id);
    show_tray_icon(layer);
}

void floating_window_toggled(ui::WindowLayer& layer, portfolio::PageFiles& pages) {
    if (ui::number_property(layer, floating_box, ui::Property::box_ticked) == 1) {
        show_floating_window(layer);
    } else if (layer.window_exists(floating::window_id)) {
        layer.discard_window(floating::window_id);
    }
    portfolio::save_page_or_say_so(layer, pages);
}

bool main_window_close_requested(ui::WindowLayer& layer, portfolio::PageFiles& pages,
                                 Closing& closing) {
    closing = {.save_tried = true, .answer = std::nullopt};
    if (portfolio::save_page_or_say_so(layer, pages)) {
        return true;
    }
    // The page is not on the disk: the user may rather keep the window.
    const ui::MessageAnswer answer =
        layer.show_message(closing_question, ui::message_yes_no_cancel, closing_caption);
    if (answer == ui::MessageAnswer::cancel) {
        return false;
    }
    closing.answer = answer;
    return true;
}

void main_window_closing(ui::WindowLayer& layer, portfolio::PageFiles& pages,
                         const Closing& closing) {
    // A save that fails is said so before the question, so that the user
    // knows it when choosing whether the program stays.
    if (!closing.save_tried) {
        portfolio::save_page_or_say_so(layer, pages);
    }
    const ui::MessageAnswer answer =
        closing.answer ? *closing.answer
                       : layer.show_message(closing_question, ui::message_yes_no, closing_caption);
    if (answer == ui::MessageAnswer::no) {
        remove_tray_icon(layer);
        layer.end_program(0);
    }
    // Yes, or however else the box was closed: the floating window stays and
    // the main window goes, taking its tray icon with it.
    tick_floating_box(layer);
    show_floating_window(layer);
}

void session_ending(ui::WindowLayer& layer, portfolio::PageFiles& pages) {
    if (layer.window_exists(window_id)) {
        portfolio::save_page(layer, pages);
    }
}

} // namespace zorvane::main_window
