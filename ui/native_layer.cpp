/*
 * Implements the shared core of a real window layer. It keeps the window definitions and the table
 * of open windows, routes property reads and writes to windows and controls, and drives creation,
 * announcement and destruction, reaching the toolkit only through NativeHooks. Each event the
 * hooks report is wrapped in a closure that carries the window's id and serial and goes through
 * the HandlerGate, so handlers run one at a time and never reach a window created anew under the
 * same id. Any handler may destroy or recreate windows, so code that runs after a handler looks
 * its window up again by id and serial instead of keeping a pointer.
 */
#include "ui/native_layer.h"

#include "core/edit_rules.h"
#include "ui/label_space.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zorvane::ui {

namespace {

// Handlers are copied before they run: the handler may destroy the window
// whose definition holds it.
void call(Handler handler) {
    if (handler) {
        handler();
    }
}

bool has_caption(ControlKind kind) {
    return kind == ControlKind::label || kind == ControlKind::button ||
           kind == ControlKind::check_box;
}

} // namespace

bool accepts_typed_character(core::InputRule rule, const Text& character) {
    // std::all_of accepts an empty range, so an empty character is refused explicitly. Each byte
    // of a multi-byte GBK character is tested against the rule on its own.
    return !character.empty() && std::all_of(character.begin(), character.end(), [rule](char b) {
        return core::accepts_typed(rule, b);
    });
}

bool fixed_size(Border border) {
    // Only the three resizable borders let the user change the size; any other Border value counts
    // as fixed.
    return border != Border::resizable && border != Border::resizable_tool &&
           border != Border::resizable_sunken;
}

NativeLayer::NativeLayer(std::unique_ptr<NativeHooks> hooks, core::FatalStopDisplay fatal_stop_box)
    : hooks_(std::move(hooks))
    , gate_([this] { hooks_->request_release(); }) {
    // Gives the hooks the back pointer behind layer() before any hook can report anything.
    hooks_->layer_ = this;
    core::set_fatal_stop_display(fatal_stop_box);
}

NativeLayer::~NativeLayer() {
    // Undoes the constructor's setting before any window is torn down.
    core::set_fatal_stop_display(nullptr);
    // Out of the table first: what the toolkit sends while they go finds no window.
    OpenWindowMap going = std::move(windows_);
    // A moved-from map is valid but unspecified; clear() guarantees windows_ is empty.
    windows_.clear();
    // Only the tray icons are removed explicitly. The windows are freed together with going, with
    // no destroy_window call and no handler.
    for (auto& [id, window] : going) {
        remove_tray_icon(*window);
    }
}

void NativeLayer::define_window(WindowDefinition definition) {
    // The id is copied out before the move empties definition. A later definition with the same id
    // replaces this one, while open windows keep the copy they took at creation.
    const WindowId id = definition.id;
    definitions_[id] = std::move(definition);
}

// --- Lookup ---

OpenWindow* NativeLayer::find_window(const WindowId& id) const {
    const auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.get();
}

OpenWindow* NativeLayer::find_window(const WindowId& id, std::uint64_t serial) const {
    OpenWindow* window = find_window(id);
    // A serial mismatch means the id now names a later window, so the lookup reports nothing.
    return window && window->serial == serial ? window : nullptr;
}

OpenControl* NativeLayer::find_control(const ControlRef& ref) const {
    OpenWindow* window = find_window(ref.window);
    if (!window) {
        return nullptr;
    }
    const auto it = window->controls.find(ref.control);
    return it == window->controls.end() ? nullptr : &it->second;
}

OpenControl* NativeLayer::find_control(const WindowId& id, std::uint64_t serial,
                                       const Text& name) const {
    OpenWindow* window = find_window(id, serial);
    if (!window) {
        return nullptr;
    }
    const auto it = window->controls.find(name);
    return it == window->controls.end() ? nullptr : &it->second;
}

bool NativeLayer::window_exists(const WindowId& id) const {
    return find_window(id) != nullptr;
}

// --- Properties ---

PropertyValue NativeLayer::property_value(const ControlRef& ref, Property property) const {
    // An unknown window or control reads as the property's empty value, not as an error.
    OpenWindow* window = find_window(ref.window);
    if (!window) {
        return empty_value(property);
    }
    // An empty control name addresses the window itself.
    if (ref.control.empty()) {
        return window_property(*window, property);
    }
    const OpenControl* control = find_control(ref);
    return control ? control_property(*control, property) : empty_value(property);
}

PropertyValue NativeLayer::window_property(OpenWindow& window, Property property) const {
    switch (property) {
    case Property::window_state:
        // The state is handed back as the integer value of the enum.
        return static_cast<std::int64_t>(hooks_->window_state(window));
    case Property::window_shown:
        return std::int64_t{hooks_->window_shown(window) ? 1 : 0};
    case Property::label_text:
        // A window's caption is its title.
        return window.title;
    default:
        // Edit text, colour and tick have no meaning on a window.
        return empty_value(property);
    }
}

PropertyValue NativeLayer::control_property(const OpenControl& control, Property property) const {
    const ControlKind kind = control.definition->kind;
    switch (property) {
    case Property::label_text:
        // Any kind can be read here, but only kinds with a caption are ever assigned a new one;
        // the others keep the definition's text.
        return control.label_text;
    case Property::edit_text:
        // A control other than an edit box reads as an empty text.
        return kind == ControlKind::edit_box ? edit_text(control) : Text{};
    case Property::label_colour:
        return std::int64_t{control.colour};
    case Property::box_ticked:
        // Only a check box asks the toolkit; every other control reads 0.
        return std::int64_t{kind == ControlKind::check_box && hooks_->box_ticked(control) ? 1 : 0};
    case Property::window_state:
    case Property::window_shown:
        // Window-only properties fall through to the empty value.
        break;
    }
    return empty_value(property);
}

void NativeLayer::assign_property(const ControlRef& ref, Property property,
                                  const PropertyValue& value) {
    OpenWindow* window = find_window(ref.window);
    if (!window) {
        return;
    }
    if (ref.control.empty()) {
        assign_window_property(*window, property, value);
    } else if (OpenControl* control = find_control(ref)) {
        assign_control_property(*window, *control, property, value);
    }
}

void NativeLayer::assign_window_property(OpenWindow& window, Property property,
                                         const PropertyValue& value) {
    // A text is accepted only for the title; every other write needs a number. A value of the
    // wrong alternative is dropped without effect.
    if (const Text* text = std::get_if<Text>(&value); text && property == Property::label_text) {
        window.title = *text;
        hooks_->show_title(window);
        return;
    }
    const std::int64_t* number = std::get_if<std::int64_t>(&value);
    if (!number) {
        return;
    }
    if (property == Property::window_shown) {
        show(window, *number != 0);
    } else if (property == Property::window_state && hooks_->window_shown(window)) {
        hooks_->set_window_state(window, requested_window_state(*number));
    }
}

void NativeLayer::show(OpenWindow& window, bool shown) {
    // Hidden while minimised with no tray to bring it back, the window would
    // be lost: it stays minimised in the taskbar.
    if (!shown && hooks_->window_state(window) == WindowState::minimised &&
        !hooks_->tray_available()) {
        return;
    }
    hooks_->show_window(window, shown);
}

void NativeLayer::assign_control_property(OpenWindow& window, OpenControl& control,
                                          Property property, const PropertyValue& value) {
    // Each case checks both the value's alternative and the control's kind, and ignores a write
    // that fits neither.
    const Text* text = std::get_if<Text>(&value);
    const std::int64_t* number = std::get_if<std::int64_t>(&value);
    const ControlKind kind = control.definition->kind;
    switch (property) {
    case Property::label_text:
        // An unchanged caption is not redrawn. A label's text height is fitted again before
        // show_caption, so the toolkit draws the new text at once at a height that fits.
        if (text && has_caption(kind) && control.label_text != *text) {
            control.label_text = *text;
            fit_text(window, control);
            hooks_->show_caption(window, control);
        }
        break;
    case Property::edit_text:
        if (text && kind == ControlKind::edit_box) {
            set_edit_text(control, *text);
        }
        break;
    case Property::label_colour:
        // Redrawn only when the colour really changes.
        if (number && control.colour != static_cast<Colour>(*number)) {
            control.colour = static_cast<Colour>(*number);
            hooks_->show_colour(window, control);
        }
        break;
    case Property::box_ticked:
        if (number && kind == ControlKind::check_box) {
            // Any nonzero number ticks the box.
            hooks_->tick_box(control, *number != 0);
        }
        break;
    case Property::window_state:
    case Property::window_shown:
        break;
    }
}

Text NativeLayer::edit_text(const OpenControl& box) const {
    std::optional<Text> edited = hooks_->edited_text(box);
    // The user's edit takes precedence. Until the user edits, the whole assigned text reads back,
    // including any part the box cannot show.
    return edited ? std::move(*edited) : box.assigned;
}

void NativeLayer::set_edit_text(OpenControl& box, const Text& text) {
    // assigned is replaced first, because show_assigned decides from its length whether the box
    // can show it whole.
    box.assigned = text;
    show_assigned(box);
}

// A text too long for a box to show is kept whole in assigned; the box shows
// its first part.
void NativeLayer::show_assigned(OpenControl& box) {
    const std::string_view shown = shown_edit_text(box.assigned);
    // whole is true exactly when shown_edit_text left the text uncut, judged by size alone.
    hooks_->show_edit_text(box, shown, shown.size() == box.assigned.size());
}

// --- Windows ---

bool NativeLayer::open_window(const WindowId& id) {
    OpenWindow* window = find_window(id);
    // A window with a pending discard is destroyed now, so opening it gives a fresh window rather
    // than one about to vanish. The lookup is repeated because the will-be-destroyed handler may
    // keep or recreate it.
    if (window && window->discard_pending) {
        destroy(id);
        window = find_window(id);
    }
    if (!window) {
        return create(id);
    }
    // Restoring also shows a window hidden in the tray.
    if (hooks_->window_state(*window) == WindowState::minimised) {
        hooks_->restore_window(*window);
    }
    // An open window is brought forward instead of being created twice, and the call still returns
    // true.
    hooks_->activate_window(*window);
    return true;
}

bool NativeLayer::create(const WindowId& id) {
    const auto found = definitions_.find(id);
    // With no definition for the id, nothing is created and false is returned.
    if (found == definitions_.end()) {
        return false;
    }
    auto made = std::make_unique<OpenWindow>();
    // The window keeps its own copy of the definition, so the controls' definition pointers stay
    // valid even if define_window later replaces the table's entry.
    made->definition = found->second;
    // Serials start at 1 and only grow, so an event from an earlier window never matches a
    // recreated one.
    made->serial = next_serial_++;
    made->title = made->definition.title;
    made->native = hooks_->make_window(*made);
    // A window the toolkit could not make never enters the table, and no handler runs for it.
    if (!made->native) {
        return false;
    }
    // The serial and the reference are taken before the move empties made; the OpenWindow itself
    // stays where it is on the heap.
    const std::uint64_t serial = made->serial;
    OpenWindow& window = *made;
    windows_[id] = std::move(made);
    // The window is already in the table here, which announce's lookups by id and serial need.
    make_controls(window);
    announce(id, serial);
    return true;
}

void NativeLayer::make_controls(OpenWindow& window) {
    const std::vector<ControlDefinition>& definitions = window.definition.controls;
    const int client_width = hooks_->client_width(window);
    for (std::size_t index = 0; index < definitions.size(); ++index) {
        const ControlDefinition& definition = definitions[index];
        // std::map nodes do not move when others are inserted, so the pointer pushed into by_index
        // stays valid.
        OpenControl& control = window.controls[definition.name];
        control.definition = &definition;
        control.index = index;
        control.rect = {definition.left, definition.top, definition.width, definition.height};
        control.label_text = definition.text;
        control.colour = definition.text_colour;
        control.assigned = definition.text;
        if (definition.kind == ControlKind::label) {
            // The width is computed here from the current client width, and refit_labels
            // recomputes it when that width changes. The text is fitted before make_control, so
            // the control is made at its fitting height.
            control.rect.width = label_width(window.definition, definition, client_width);
            fit_text(window, control);
        }
        control.native = hooks_->make_control(window, control);
        // Only an edit box the toolkit actually made gets its text. The text goes through
        // show_assigned, so an overlong text is cut.
        if (definition.kind == ControlKind::edit_box && control.native) {
            show_assigned(control);
        }
        window.by_index.push_back(&control);
    }
}

void NativeLayer::fit_text(const OpenWindow& window, OpenControl& label) {
    if (label.definition->kind != ControlKind::label) {
        return;
    }
    // Starts from the label's own font height and asks the toolkit to measure label_text at each
    // smaller height until the text fits rect.width. Controls other than labels keep text_height
    // 0.
    label.text_height = fitting_font_height(
        hooks_->font_height(window, label), label.rect.width, [this, &window, &label](int height) {
            return hooks_->text_width(window, label, label.label_text, height);
        });
}

void NativeLayer::refit_labels(OpenWindow& window) {
    const int client_width = hooks_->client_width(window);
    // Walks the controls in definition order and changes only labels. A label is re-placed only
    // when its width changed, and redrawn only when its fitted height changed.
    for (OpenControl* control : window.by_index) {
        if (control->definition->kind != ControlKind::label) {
            continue;
        }
        const int width = label_width(window.definition, *control->definition, client_width);
        if (width != control->rect.width) {
            control->rect.width = width;
            hooks_->place_control(window, *control);
        }
        // The old height is kept to tell whether fit_text changed it.
        const int height = control->text_height;
        fit_text(window, *control);
        if (control->text_height != height) {
            hooks_->show_caption(window, *control);
        }
    }
}

// Tells the logic the new window was created, then where it stands, then
// shows it if it is to be shown, with the keyboard focus on its first control
// that takes it. A handler may discard the window or create it anew, so each
// step looks it up again.
void NativeLayer::announce(const WindowId& id, std::uint64_t serial) {
    OpenWindow* window = find_window(id, serial);
    if (!window) {
        return;
    }
    call(window->definition.on_created);
    window = find_window(id, serial);
    if (!window) {
        return;
    }
    // note_place records the starting place and minimised state, so a later report_move fires
    // on_moved only after a real change.
    note_place(*window);
    call(window->definition.on_moved);
    window = find_window(id, serial);
    if (!window) {
        return;
    }
    if (const ControlDefinition* first = first_focus(window->definition)) {
        // at() cannot miss here, because make_controls gave every control definition an entry.
        hooks_->focus_control(*window, window->controls.at(first->name));
    }
    // A discard asked for by a handler during announcement keeps the window hidden until its
    // queued destruction runs.
    if (window->definition.visible && !window->discard_pending) {
        hooks_->show_window(*window, true);
    }
}

void NativeLayer::destroy(const WindowId& id) {
    OpenWindow* window = find_window(id);
    // The destroying flag makes destruction run only once: a nested call while the handler runs
    // returns at once.
    if (!window || window->destroying) {
        return;
    }
    // The flag is set before the handler runs, so moves, close requests and edit-box checks that
    // arise meanwhile are ignored.
    window->destroying = true;
    const std::uint64_t serial = window->serial;
    call(window->definition.on_will_be_destroyed);
    // The handler may have destroyed the window already.
    window = find_window(id, serial);
    if (!window) {
        return;
    }
    remove_tray_icon(*window);
    // Out of the table first: what the toolkit sends while it goes finds nothing.
    const std::unique_ptr<OpenWindow> going = std::move(windows_[id]);
    // going keeps the OpenWindow alive until destroy_window has taken it off the screen.
    windows_.erase(id);
    hooks_->destroy_window(*going);
    // Destroying the last window while run() is inside its loop ends the loop with code 0. A
    // destruction before run() does not quit.
    if (windows_.empty() && running_) {
        hooks_->quit_loop(0);
    }
}

void NativeLayer::discard_window(const WindowId& id) {
    OpenWindow* window = find_window(id);
    // A discard is asked for only once; a repeat while one is pending does nothing. Until the
    // queued destruction runs, the window stays open and can be found.
    if (!window || window->discard_pending) {
        return;
    }
    window->discard_pending = true;
    request_destroy(id, window->serial);
}

// Destruction runs from the queue and through the gate: never inside the
// handler that asked for it.
void NativeLayer::request_destroy(const WindowId& id, std::uint64_t serial) {
    // Posting first and then delivering puts the destruction behind events already queued and
    // behind the running handler. The serial check drops it if the window was destroyed or made
    // anew meanwhile.
    hooks_->post([this, id, serial] {
        gate_.deliver(nullptr, [this, id, serial] {
            if (find_window(id, serial)) {
                destroy(id);
            }
        });
    });
}

void NativeLayer::place_window(const WindowId& id, int left, int top, std::optional<int> width,
                               std::optional<int> height) {
    OpenWindow* window = find_window(id);
    if (!window) {
        return;
    }
    const Rect outer = hooks_->outer_rect(*window);
    // A missing width or height keeps the current outer size. A move to where the window already
    // stands makes no toolkit call.
    const Rect wanted{left, top, width.value_or(outer.width), height.value_or(outer.height)};
    if (wanted != outer) {
        hooks_->move_window(*window, wanted);
    }
}

int NativeLayer::primary_screen_width() const {
    return hooks_->primary_screen_width();
}

// Keeps where the window stands and whether it is minimised, as the moved
// event reports them; true when either changed.
bool NativeLayer::note_place(OpenWindow& window) {
    const Rect outer = hooks_->outer_rect(window);
    const Point place{outer.left, outer.top};
    const bool minimised = hooks_->window_state(window) == WindowState::minimised;
    // A window minimised in place still counts as changed, because its minimised flag differs even
    // though its place does not.
    const bool changed = place != window.reported_place || minimised != window.reported_minimised;
    window.reported_place = place;
    window.reported_minimised = minimised;
    return changed;
}

void NativeLayer::report_move(const WindowId& id, std::uint64_t serial) {
    OpenWindow* window = find_window(id, serial);
    // A move while destroying, or one that changes neither the place nor the minimised state,
    // fires nothing.
    if (window && !window->destroying && note_place(*window)) {
        fire_window(*window, &WindowDefinition::on_moved);
    }
}

// --- Menus, boxes, the tray ---

void NativeLayer::show_context_menu(const WindowId& id, const Text& menu, MenuMode mode) {
    OpenWindow* window = find_window(id);
    if (!window) {
        return;
    }
    // Items of this menu are collected in definition order. Captions and names share positions, so
    // the index show_menu returns picks the matching name.
    std::vector<Text> captions;
    std::vector<Text> items;
    for (const ControlDefinition& definition : window->definition.controls) {
        if (definition.kind == ControlKind::menu_item && definition.menu == menu) {
            captions.push_back(definition.text);
            items.push_back(definition.name);
        }
    }
    // A menu without items shows nothing.
    if (items.empty()) {
        return;
    }
    const Point pointer = hooks_->pointer_position(*window);
    // Only the id and serial are used after the menu closes, because the window may be destroyed
    // while the menu is up.
    const std::uint64_t serial = window->serial;
    std::optional<std::size_t> chosen;
    {
        // The nested loop lets handlers run while the menu is open. It ends with this block,
        // before the choice is acted on.
        HandlerGate::NestedLoop loop(gate_);
        chosen =
            hooks_->show_menu(*window, captions, mode, menu_corner(mode, pointer.x, pointer.y));
    }
    // An index outside the items is ignored.
    if (chosen && *chosen < items.size()) {
        // The item's handler runs from the queue, after the menu has gone.
        hooks_->post([this, id, serial, name = items[*chosen]] {
            fire_control(id, serial, name, &ControlDefinition::on_selected);
        });
    }
}

MessageAnswer NativeLayer::show_message(const Text& text, MessageFlags flags, const Text& caption) {
    // The loop lasts until show_message_box returns, so events arriving while the box is up still
    // run.
    HandlerGate::NestedLoop loop(gate_);
    return hooks_->show_message_box(text, flags, caption);
}

void NativeLayer::update_tray_icon(const WindowId& id, const core::ByteBuffer& icon,
                                   const Text& tip) {
    OpenWindow* window = find_window(id);
    if (!window) {
        return;
    }
    // An empty icon means no icon: the existing one, if any, is removed.
    if (icon.empty()) {
        remove_tray_icon(*window);
        return;
    }
    // tray_tip is set before show_tray_icon, which reads it. Its being set also marks the window
    // as having an icon for remove_tray_icon.
    window->tray_tip = Text(shown_tray_tip(tip));
    hooks_->show_tray_icon(*window, icon);
}

void NativeLayer::remove_tray_icon(OpenWindow& window) {
    // Only a window with an icon calls the toolkit, so a second removal makes no toolkit call.
    if (window.tray_tip) {
        hooks_->remove_tray_icon(window);
        window.tray_tip.reset();
    }
}

// --- The program's run ---

void NativeLayer::end_program(int exit_code) {
    // At once: no window is destroyed first, so no will-be-destroyed handler
    // runs; only the tray icons go, which the shell could keep as ghosts.
    for (auto& [id, window] : windows_) {
        remove_tray_icon(*window);
    }
    // _Exit runs no destructors or atexit handlers and need not flush streams, so all C output
    // streams are flushed first.
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

void NativeLayer::post_event(Handler event) {
    // The event is queued, then delivered with no merge key, so two posted events never merge.
    hooks_->post([this, event = std::move(event)] { gate_.deliver(nullptr, event); });
}

void NativeLayer::session_ends() {
    const auto end = [this] {
        // Each handler may open or close windows: each is looked up anew.
        std::vector<std::pair<WindowId, std::uint64_t>> open;
        for (const auto& [id, window] : windows_) {
            open.emplace_back(id, window->serial);
        }
        for (const auto& [id, serial] : open) {
            // A window that was closed or recreated since the snapshot is skipped.
            if (const OpenWindow* window = find_window(id, serial)) {
                call(window->definition.on_session_ending);
            }
        }
        end_program(0);
    };
    // The system may end the process as soon as it has been told, so the
    // windows save now, also inside a handler that waits for another
    // program's answer (where the system's message comes in): that handler
    // never goes on, as the program ends here.
    if (gate_.busy()) {
        end();
    } else {
        gate_.deliver(nullptr, end);
    }
}

int NativeLayer::run() {
    // With no window open there is nothing to run, so 0 is returned without entering the loop.
    if (windows_.empty()) {
        return 0;
    }
    // running_ lets destroy quit the loop when the last window goes, but only while the loop runs.
    running_ = true;
    const int code = hooks_->run_loop();
    running_ = false;
    return code;
}

// --- Reported by the native side ---

// Handlers are looked up when the event is delivered: the window may have
// gone, or been created anew, since the event arose.
void NativeLayer::fire_window(const OpenWindow& window, Handler WindowDefinition::*slot) {
    // The handler is read through the member pointer from the window found at delivery, not from
    // the one passed in.
    gate_.deliver(nullptr, [this, id = window.id(), serial = window.serial, slot] {
        if (const OpenWindow* target = find_window(id, serial)) {
            call(target->definition.*slot);
        }
    });
}

void NativeLayer::fire_control(const WindowId& id, std::uint64_t serial, const Text& name,
                               Handler ControlDefinition::*slot, const void* merge_key) {
    // Among the calls shown, only timer_ticked passes a merge key; every other event is held
    // separately.
    gate_.deliver(merge_key, [this, id, serial, name, slot] {
        if (const OpenControl* control = find_control(id, serial, name)) {
            call(control->definition->*slot);
        }
    });
}

void NativeLayer::pointer_event(OpenWindow& window, const OpenControl* control,
                                PointerEvent event) {
    const bool double_click = event == PointerEvent::double_clicked;
    Handler ControlDefinition::*control_slot =
        double_click ? &ControlDefinition::on_double_clicked : &ControlDefinition::on_right_button;
    // The control takes the event only when it has a handler for it. Otherwise, or when there is
    // no control, the window's handler runs.
    if (control && control->definition->*control_slot) {
        fire_control(window.id(), window.serial, control->definition->name, control_slot);
    } else {
        fire_window(window, double_click ? &WindowDefinition::on_double_clicked
                                         : &WindowDefinition::on_right_button);
    }
}

void NativeLayer::clicked(OpenWindow& window, const OpenControl& control) {
    const ControlKind kind = control.definition->kind;
    // Clicks on any other kind of control fire nothing.
    if (kind == ControlKind::button || kind == ControlKind::check_box) {
        fire_control(window.id(), window.serial, control.definition->name,
                     &ControlDefinition::on_clicked);
    }
}

void NativeLayer::timer_ticked(OpenWindow& window, const OpenControl& timer) {
    // The timer's address in the stable map is the merge key. Held ticks of one timer collapse
    // into one, while ticks of different timers stay apart.
    fire_control(window.id(), window.serial, timer.definition->name,
                 &ControlDefinition::on_periodic, &timer);
}

void NativeLayer::tray_event(const WindowId& id, std::uint64_t serial, TrayEvent code) {
    gate_.deliver(nullptr, [this, id, serial, code] {
        const OpenWindow* window = find_window(id, serial);
        if (!window) {
            return;
        }
        // The handler is copied because it may destroy the window, and it receives the tray event
        // code.
        const std::function<void(TrayEvent)> handler = window->definition.on_tray_event;
        if (handler) {
            handler(code);
        }
    });
}

void NativeLayer::window_moved(const OpenWindow& window) {
    if (!window.destroying) {
        // Posted so that the place is read after the toolkit has finished moving. report_move
        // checks the serial and compares against the last reported place.
        hooks_->post([this, id = window.id(), serial = window.serial] { report_move(id, serial); });
    }
}

void NativeLayer::close_requested(const OpenWindow& window) {
    if (!window.destroying) {
        hooks_->post([this, id = window.id(), serial = window.serial] {
            // Queued, then passed through the gate, so the close-requested handler never runs
            // inside the toolkit's own call.
            gate_.deliver(nullptr, [this, id, serial] { close_unless_kept(id, serial); });
        });
    }
}

// A user's close: the window's close-requested handler may keep it open. A
// window whose discard is pending goes without asking.
void NativeLayer::close_unless_kept(const WindowId& id, std::uint64_t serial) {
    const OpenWindow* window = find_window(id, serial);
    if (!window || window->destroying) {
        return;
    }
    // Copied before it runs: the handler may destroy the window.
    const std::function<bool()> ask = window->definition.on_close_requested;
    // A window with no close-requested handler closes. A pending discard skips the question. The
    // window is looked up again because the handler may already have destroyed it.
    if (!window->discard_pending && ask && !ask()) {
        return;
    }
    if (find_window(id, serial)) {
        destroy(id);
    }
}

void NativeLayer::edit_box_left(OpenWindow& window, OpenControl& box) {
    const core::InputRule rule = box.definition->input_rule;
    // A box with the any rule keeps whatever was typed, and nothing is read from it.
    if (window.destroying || rule == core::InputRule::any) {
        return;
    }
    std::optional<Text> edited = hooks_->edited_text(box);
    // A box that shows only part of the program's text holds nothing of the
    // user's until an edit replaced that part: it is left as it is.
    if (!edited && box.assigned.size() > edit_box_shown_limit) {
        return;
    }
    // When the user has not edited the box, the normal form is taken of the assigned text.
    const Text held = edited ? std::move(*edited) : box.assigned;
    const Text normal = core::normal_form(rule, held);
    // The text is rewritten only when its normal form differs, so a text already in normal form
    // stays untouched in the box.
    if (normal != held) {
        set_edit_text(box, normal);
    }
}

} // namespace zorvane::ui
