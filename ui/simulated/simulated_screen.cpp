// The simulated layer as a screen a test steers and reads: scripted answers,
// the user's actions and what the screen shows.

#include "core/edit_rules.h"
#include "ui/label_space.h"
#include "ui/simulated/simulated_state.h"

#include <algorithm>
#include <utility>

namespace zorvane::ui {

namespace {

// A byte of 0x80 or above leads a two-byte character.
std::size_t char_length(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    return byte >= 0x80 && at + 1 < text.size() ? 2 : 1;
}

std::size_t last_char_start(std::string_view text) {
    std::size_t last = 0;
    for (std::size_t at = 0; at < text.size(); at += char_length(text, at)) {
        last = at;
    }
    return last;
}

// Timers and menus have no place on screen for the mouse to reach.
bool on_screen(ControlKind kind) {
    return kind != ControlKind::timer && kind != ControlKind::menu &&
           kind != ControlKind::menu_item;
}

// A bordered window has a caption bar when it has a title or a system menu;
// its minimise and maximise buttons sit there, beside the system menu.
bool has_caption_bar(const WindowDefinition& definition) {
    return definition.border != Border::none &&
           (!definition.title.empty() || definition.system_menu);
}

bool has_title_button(const WindowDefinition& definition, bool WindowDefinition::*button) {
    return has_caption_bar(definition) && definition.system_menu && definition.*button;
}

// The width of a Windows window's frame at 96 DPI, a side.
int frame_width(Border border) {
    switch (border) {
    case Border::none:
        return 0;
    case Border::fixed:
    case Border::fixed_tool:
        return 3;
    case Border::resizable:
    case Border::resizable_tool:
        return 4;
    case Border::fixed_sunken:
        return 5;
    case Border::resizable_sunken:
        return 6;
    }
    return 0;
}

// How wide a text comes out in SimSun of that height: a Latin character half
// as wide as high, a Chinese one square.
int simsun_width(std::string_view text, int height) {
    int width = 0;
    for (std::size_t at = 0; at < text.size(); at += char_length(text, at)) {
        width += char_length(text, at) == 2 ? height : height / 2;
    }
    return width;
}

} // namespace

// --- Scripted answers ---

void SimulatedWindowLayer::answer_next_message(MessageAnswer answer, std::int64_t open_ms) {
    message_answers_.push_back(ScriptedMessage{answer, open_ms, {}});
}

void SimulatedWindowLayer::press_in_next_message(std::string keys, std::int64_t open_ms) {
    message_answers_.push_back(ScriptedMessage{MessageAnswer::ok, open_ms, std::move(keys)});
}

void SimulatedWindowLayer::choose_next_menu_item(const Text& item, std::int64_t open_ms) {
    menu_answers_.push_back(MenuAnswer{item, open_ms});
}

void SimulatedWindowLayer::dismiss_next_menu(std::int64_t open_ms) {
    menu_answers_.push_back(MenuAnswer{std::nullopt, open_ms});
}

void SimulatedWindowLayer::set_cursor(int x, int y) {
    cursor_x_ = x;
    cursor_y_ = y;
}

// --- User actions ---

// A box that shows only part of the program's text is read-only: the keys
// reach it and change nothing.
bool SimulatedWindowLayer::type_text(const ControlRef& box, std::string_view typed) {
    ControlState* state = focus_edit_box(box);
    if (state != nullptr && !state->shows_part) {
        insert_text(*state, typed, true);
    }
    return state != nullptr;
}

bool SimulatedWindowLayer::type_at_focus(std::string_view typed) {
    return focus_ && type_text(*focus_, typed);
}

bool SimulatedWindowLayer::press_tab(const WindowId& id) {
    Window* window = reachable_window(id);
    if (window == nullptr) {
        return false;
    }
    const std::vector<ControlDefinition>& controls = window->definition->controls;
    // From the control after the one with the focus, round to the first.
    std::size_t from = 0;
    if (focus_ && focus_->window == id) {
        const auto at = std::find_if(controls.begin(), controls.end(), [this](const auto& control) {
            return control.name == focus_->control;
        });
        from = static_cast<std::size_t>(at - controls.begin()) + 1;
    }
    for (std::size_t step = 0; step < controls.size(); ++step) {
        const ControlDefinition& next = controls[(from + step) % controls.size()];
        if (takes_keyboard(next.kind)) {
            return set_focus({id, next.name});
        }
    }
    return false;
}

bool SimulatedWindowLayer::paste_text(const ControlRef& box, std::string_view pasted) {
    ControlState* state = focus_edit_box(box);
    if (state != nullptr && !state->shows_part) {
        insert_text(*state, pasted, false);
    }
    return state != nullptr;
}

bool SimulatedWindowLayer::erase_text(const ControlRef& box, std::optional<int> count) {
    ControlState* state = focus_edit_box(box);
    if (state == nullptr) {
        return false;
    }
    for (int erased = 0; !state->shows_part && !state->text.empty() && (!count || erased < *count);
         ++erased) {
        state->text.resize(last_char_start(state->text));
    }
    return true;
}

// The first character the box takes replaces the selection, all it shows;
// the others follow it. A box that takes none of them is left as it was.
bool SimulatedWindowLayer::replace_text(const ControlRef& box, std::string_view typed) {
    ControlState* state = focus_edit_box(box);
    if (state == nullptr) {
        return false;
    }
    ControlState replaced = *state;
    replaced.text.clear();
    insert_text(replaced, typed, true);
    if (typed.empty() || !replaced.text.empty()) {
        state->text = std::move(replaced.text);
        state->shows_part = false;
    }
    return true;
}

bool SimulatedWindowLayer::set_focus(const ControlRef& control) {
    ControlState* state = reachable_control(control);
    if (state == nullptr || !takes_keyboard(state->definition->kind)) {
        return false;
    }
    if (focus_ && focus_->window == control.window && focus_->control == control.control) {
        return true;
    }
    leave_focus();
    focus_ = control;
    activate(*find_window(control.window));
    return true;
}

void SimulatedWindowLayer::clear_focus() {
    leave_focus();
}

std::optional<ControlRef> SimulatedWindowLayer::focus() const {
    return focus_;
}

bool SimulatedWindowLayer::click(const ControlRef& control) {
    ControlState* state = reachable_control(control);
    if (state == nullptr || (state->definition->kind != ControlKind::button &&
                             state->definition->kind != ControlKind::check_box)) {
        return false;
    }
    set_focus(control);
    if (state->definition->kind == ControlKind::check_box) {
        state->ticked = !state->ticked;
    }
    dispatch(Handler(state->definition->on_clicked));
    after_user_action();
    return true;
}

bool SimulatedWindowLayer::double_click(const ControlRef& target) {
    return pointer_event(target, &ControlDefinition::on_double_clicked,
                         &WindowDefinition::on_double_clicked);
}

bool SimulatedWindowLayer::right_button(const ControlRef& target) {
    return pointer_event(target, &ControlDefinition::on_right_button,
                         &WindowDefinition::on_right_button);
}

bool SimulatedWindowLayer::minimise(const WindowId& id) {
    Window* window = reachable_window(id);
    if (window == nullptr ||
        !has_title_button(*window->definition, &WindowDefinition::minimise_box)) {
        return false;
    }
    minimise_window(*window);
    after_user_action();
    return true;
}

bool SimulatedWindowLayer::maximise(const WindowId& id) {
    Window* window = reachable_window(id);
    if (window == nullptr ||
        !has_title_button(*window->definition, &WindowDefinition::maximise_box) ||
        window->placement == placement_maximised) {
        return false;
    }
    maximise_window(*window);
    after_user_action();
    return true;
}

bool SimulatedWindowLayer::restore(const WindowId& id) {
    Window* window = find_window(id);
    if (!user_can_act() || window == nullptr || window->destroying || !window->shown ||
        window->placement == placement_normal) {
        return false;
    }
    restore_window(*window, false);
    after_user_action();
    return true;
}

// The window's close-requested handler may keep it open. The focus leaves
// its boxes first, as it does when the window goes, or when the handler
// shows a box.
bool SimulatedWindowLayer::close(const WindowId& id) {
    Window* window = find_window(id);
    if (!user_can_act() || window == nullptr || window->destroying || !window->shown) {
        return false;
    }
    if (focus_ && focus_->window == id) {
        leave_focus();
    }
    const std::shared_ptr<const WindowDefinition> definition = window->definition;
    const std::uint64_t serial = window->serial;
    bool closes = true;
    if (definition->on_close_requested) {
        dispatch([&definition, &closes] { closes = definition->on_close_requested(); });
    }
    if (closes && find_instance(id, serial) != nullptr) {
        destroy_window(id);
    }
    after_user_action();
    return true;
}

bool SimulatedWindowLayer::press_escape(const WindowId& id) {
    Window* window = reachable_window(id);
    return window != nullptr && window->definition->esc_closes && close(id);
}

bool SimulatedWindowLayer::drag_window(const WindowId& id, int left, int top) {
    Window* window = reachable_window(id);
    if (window == nullptr || window->placement != placement_normal ||
        !(has_caption_bar(*window->definition) || window->definition->drag_by_body)) {
        return false;
    }
    const ScreenRect target{left, top, window->rect.width, window->rect.height};
    if (target != window->rect) {
        set_position(*window, target);
    }
    after_user_action();
    return true;
}

bool SimulatedWindowLayer::choose_menu_bar_item(const ControlRef& item) {
    Window* window = reachable_window(item.window);
    if (window == nullptr) {
        return false;
    }
    const ControlState* state = find_control(*window, item.control);
    if (state == nullptr || state->definition->kind != ControlKind::menu_item) {
        return false;
    }
    const ControlState* top = find_control(*window, state->definition->menu);
    if (top == nullptr || !top->definition->visible) {
        return false;
    }
    dispatch(Handler(state->definition->on_selected));
    after_user_action();
    return true;
}

bool SimulatedWindowLayer::tray_event(const WindowId& id, TrayEvent code) {
    Window* window = find_window(id);
    if (!user_can_act() || window == nullptr || window->destroying || !window->tray) {
        return false;
    }
    const auto handler = window->definition->on_tray_event;
    if (handler) {
        dispatch([&handler, code] { handler(code); });
    }
    after_user_action();
    return true;
}

bool SimulatedWindowLayer::tray_click(const WindowId& id) {
    return tray_event(id, TrayEvent::released);
}

// The notification area reports a double-click as release, double-click, release.
bool SimulatedWindowLayer::tray_double_click(const WindowId& id) {
    return tray_event(id, TrayEvent::released) && tray_event(id, TrayEvent::double_clicked) &&
           tray_event(id, TrayEvent::released);
}

bool SimulatedWindowLayer::tray_right_click(const WindowId& id) {
    return tray_event(id, TrayEvent::context_menu);
}

// --- Reading the screen ---

std::vector<WindowId> SimulatedWindowLayer::open_windows() const {
    std::vector<const Window*> open;
    for (const auto& [id, window] : windows_) {
        open.push_back(window.get());
    }
    std::sort(open.begin(), open.end(),
              [](const Window* a, const Window* b) { return a->serial < b->serial; });
    std::vector<WindowId> ids;
    for (const Window* window : open) {
        ids.push_back(window->id);
    }
    return ids;
}

std::optional<ScreenRect> SimulatedWindowLayer::window_rect(const WindowId& id) const {
    const Window* window = find_window(id);
    return window ? std::optional<ScreenRect>(window->rect) : std::nullopt;
}

const WindowDefinition* SimulatedWindowLayer::window_definition(const WindowId& id) const {
    const Window* window = find_window(id);
    return window ? window->definition.get() : nullptr;
}

std::optional<Text> SimulatedWindowLayer::shown_edit_text(const ControlRef& box) const {
    const Window* window = find_window(box.window);
    const ControlState* state = window ? find_control(*window, box.control) : nullptr;
    if (state == nullptr || state->definition->kind != ControlKind::edit_box) {
        return std::nullopt;
    }
    return Text(state->shows_part ? ui::shown_edit_text(state->text) : state->text);
}

const ControlDefinition* SimulatedWindowLayer::control_definition(const ControlRef& control) const {
    const Window* window = find_window(control.window);
    const ControlState* state = window ? find_control(*window, control.control) : nullptr;
    return state ? state->definition : nullptr;
}

std::optional<TrayIcon> SimulatedWindowLayer::tray_icon(const WindowId& id) const {
    const Window* window = find_window(id);
    return window ? window->tray : std::nullopt;
}

int SimulatedWindowLayer::tray_icon_count() const {
    return static_cast<int>(std::count_if(windows_.begin(), windows_.end(),
                                          [](const auto& entry) { return entry.second->tray; }));
}

std::optional<WindowId> SimulatedWindowLayer::active_window() const {
    return active_;
}

std::vector<WindowId> SimulatedWindowLayer::z_order() const {
    return z_order_;
}

std::optional<SimulatedWindowLayer::LabelDrawing>
SimulatedWindowLayer::label_drawing(const ControlRef& label) const {
    const Window* window = find_window(label.window);
    const ControlState* state = window ? find_control(*window, label.control) : nullptr;
    if (!state || state->definition->kind != ControlKind::label) {
        return std::nullopt;
    }
    const WindowDefinition& definition = *window->definition;
    const ControlDefinition& control = *state->definition;
    const int client_width = definition.width - 2 * frame_width(definition.border);
    LabelDrawing drawing;
    drawing.rect = {control.left, control.top, label_width(definition, control, client_width),
                    control.height};
    const int own_height = control.font.height > 0 ? control.font.height : 12;
    drawing.text_height = fitting_font_height(own_height, drawing.rect.width, [&](int height) {
        return simsun_width(state->text, height);
    });
    drawing.text_width = simsun_width(state->text, drawing.text_height);
    return drawing;
}

bool SimulatedWindowLayer::user_can_act() const {
    return !ended_ && handler_depth_ == 0 && modal_depth_ == 0;
}

// A window the user can reach with the mouse and keyboard: open, shown and
// not minimised.
SimulatedWindowLayer::Window* SimulatedWindowLayer::reachable_window(const WindowId& id) {
    Window* window = find_window(id);
    if (!user_can_act() || window == nullptr || window->destroying || !window->shown ||
        window->placement == placement_minimised) {
        return nullptr;
    }
    return window;
}

bool SimulatedWindowLayer::pointer_event(const ControlRef& target,
                                         Handler ControlDefinition::*control_handler,
                                         Handler WindowDefinition::*window_handler) {
    Window* window = reachable_window(target.window);
    if (window == nullptr) {
        return false;
    }
    Handler handler;
    if (target.control.empty()) {
        handler = (*window->definition).*window_handler;
    } else {
        const ControlState* state = find_control(*window, target.control);
        if (state == nullptr || !on_screen(state->definition->kind)) {
            return false;
        }
        handler = (*state->definition).*control_handler;
        // A label with no handler for the event is transparent to the mouse,
        // as a static control is: the window under it gets the event.
        if (!handler && state->definition->kind == ControlKind::label) {
            handler = (*window->definition).*window_handler;
        }
    }
    dispatch(handler);
    after_user_action();
    return true;
}

// Once the user's message has been handled, the loop goes on with what is
// queued and what fell due meanwhile.
void SimulatedWindowLayer::after_user_action() {
    settle();
}

// --- Controls ---

// An edit box that loses the focus rewrites itself in its normal form, and
// only when that differs from what it holds.
void SimulatedWindowLayer::leave_focus() {
    if (!focus_) {
        return;
    }
    const ControlRef left = *std::exchange(focus_, std::nullopt);
    Window* window = find_window(left.window);
    ControlState* state = window ? find_control(*window, left.control) : nullptr;
    // A box that shows part of the program's text holds nothing of the user's.
    if (state == nullptr || state->definition->kind != ControlKind::edit_box || state->shows_part) {
        return;
    }
    Text normal = core::normal_form(state->definition->input_rule, state->text);
    if (normal != state->text) {
        state->text = std::move(normal);
    }
}

// The edit box the user is about to edit, with the focus moved to it; null
// when the user cannot reach it or it is no edit box.
SimulatedWindowLayer::ControlState* SimulatedWindowLayer::focus_edit_box(const ControlRef& box) {
    ControlState* state = reachable_control(box);
    if (state == nullptr || state->definition->kind != ControlKind::edit_box || !set_focus(box)) {
        return nullptr;
    }
    return state;
}

// Appends at the end of the box, a character at a time; typed characters must
// also pass the box's input rule. A text ends at its first zero byte.
void SimulatedWindowLayer::insert_text(ControlState& box, std::string_view text, bool typed) {
    text = text.substr(0, text.find('\0'));
    const core::InputRule rule = box.definition->input_rule;
    const auto limit = static_cast<std::size_t>(std::max(core::length_limit(rule), 0));
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = char_length(text, at);
        const bool room = limit == 0 || box.text.size() + length <= limit;
        if (room && (!typed || core::accepts_typed(rule, text[at]))) {
            box.text.append(text.substr(at, length));
        }
        at += length;
    }
}

void SimulatedWindowLayer::write_control(ControlState& state, Property property,
                                         const PropertyValue& value, const ControlRef& where) {
    switch (property) {
    case Property::label_text:
        state.text = std::get<Text>(value);
        break;
    case Property::edit_text:
        state.text = std::get<Text>(value);
        state.shows_part = state.definition->kind == ControlKind::edit_box &&
                           state.text.size() > edit_box_shown_limit;
        break;
    case Property::label_colour:
        state.colour = static_cast<Colour>(std::get<std::int64_t>(value));
        break;
    case Property::box_ticked:
        state.ticked = std::get<std::int64_t>(value) != 0;
        break;
    default:
        fault("write of a window property of " + describe(where));
        break;
    }
}

void SimulatedWindowLayer::fault(std::string what) const {
    faults_.push_back(std::move(what));
}

} // namespace zorvane::ui
