/*
 * Keeps a simulated window system on a virtual clock: windows are built from stored definitions,
 * their properties are read and written through control references, and message boxes and context
 * menus are answered from scripted queues. Misuse is reported through fault, and the call returns
 * an empty value or false instead of throwing. Every event goes through pump_until, which takes
 * posted messages, then external events, then the session end, timer ticks and scheduled user
 * actions, by virtual time. Each handler runs through dispatch, which counts nesting and stops
 * ProgramEnd at the outermost level. A window is known by its id together with its serial, so
 * queued messages and ticks for a destroyed window never reach a later window that reuses the id.
 */
#include "ui/simulated/simulated_state.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <tuple>
#include <utility>

namespace zorvane::ui {

namespace {

// Thrown by end_program and caught by the outermost dispatch, so that nothing
// of the handler that ended the program runs after the call.
struct ProgramEnd {};

// Counts a level of nesting for as long as it lives.
class DepthScope {
public:
    // The counter goes up here and back down in the destructor, so the depth is restored even when
    // ProgramEnd unwinds through the scope.
    explicit DepthScope(int& depth)
        : depth_(depth) {
        ++depth_;
    }
    ~DepthScope() { --depth_; }
    // Copying is deleted, because a copy would decrement the shared counter a second time.
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    // Held by reference, so the counter must outlive the scope.
    int& depth_;
};

// What a message box answers to keys pressed one after another, as the
// Windows box does: Enter chooses the default button, Esc the escape button
// where the group has one, a letter the button it is the accelerator of.
std::optional<MessageAnswer> answer_of_keys(MessageFlags flags, std::string_view keys) {
    // Keys are taken in order, and the first one that closes the box decides. For example, "x\r"
    // where no button has the accelerator X skips the x, and Enter then gives the default answer.
    // Returns nullopt when no key closes the box.
    const MessageButtons& group = message_buttons(flags);
    for (const char key : keys) {
        if (key == '\r') {
            return default_answer(flags);
        }
        if (key == '\x1b') {
            if (group.escape) {
                return group.escape;
            }
            // Esc does nothing in a group with no escape button, and the next key is tried.
            continue;
        }
        for (const MessageButton& button : group) {
            // The cast to unsigned char keeps toupper defined for negative chars. A lowercase 'y'
            // matches the accelerator 'Y'.
            if (button.accelerator != '\0' &&
                button.accelerator == std::toupper(static_cast<unsigned char>(key))) {
                return button.answer;
            }
        }
    }
    return std::nullopt;
}

// An icon file starts with a reserved zero word, the type 1 and a count.
bool looks_like_icon_file(const core::ByteBuffer& icon) {
    // Bytes 0–1 must be zero, bytes 2–3 hold the type 1 little-endian, and the count in bytes 4–5
    // must not be zero. A buffer of fewer than six bytes never passes.
    return icon.size() >= 6 && icon[0] == 0 && icon[1] == 0 && icon[2] == 1 && icon[3] == 0 &&
           (icon[4] != 0 || icon[5] != 0);
}

} // namespace

// The screen size stored here is what maximising and centring use. set_screen_size can change it
// later.
SimulatedWindowLayer::SimulatedWindowLayer(int screen_width, int screen_height)
    : screen_width_(screen_width)
    , screen_height_(screen_height) {}

SimulatedWindowLayer::~SimulatedWindowLayer() = default;

// --- WindowLayer ---

void SimulatedWindowLayer::define_window(WindowDefinition definition) {
    // The id is copied before the definition is moved from. Redefining an id replaces the stored
    // pointer, but windows already open keep the old definition through their own shared_ptr.
    WindowId id = definition.id;
    definitions_[std::move(id)] = std::make_shared<const WindowDefinition>(std::move(definition));
}

PropertyValue SimulatedWindowLayer::property_value(const ControlRef& control,
                                                   Property property) const {
    const Window* window = find_window(control.window);
    if (window == nullptr) {
        fault("read of " + describe(control) + ", which is not open");
        return empty_value(property);
    }
    // An empty control name addresses the window itself, whose only readable properties are its
    // state, its shown flag and its title.
    if (control.control.empty()) {
        switch (property) {
        case Property::window_state:
            // The placement is returned as its enumerator's integer value.
            return static_cast<std::int64_t>(window->placement);
        case Property::window_shown:
            return std::int64_t{window->shown ? 1 : 0};
        case Property::label_text:
            return window->title;
        default:
            fault("read of a control property of " + describe(control));
            return empty_value(property);
        }
    }
    // Controls are looked up by name, and the first control with that name wins.
    const ControlState* state = find_control(*window, control.control);
    if (state == nullptr) {
        fault("read of " + describe(control) + ", which does not exist");
        return empty_value(property);
    }
    switch (property) {
    case Property::label_text:
    case Property::edit_text:
        return state->text;
    case Property::label_colour:
        return std::int64_t{state->colour};
    case Property::box_ticked:
        return std::int64_t{state->ticked ? 1 : 0};
    default:
        fault("read of a window property of " + describe(control));
        return empty_value(property);
    }
}

void SimulatedWindowLayer::assign_property(const ControlRef& control, Property property,
                                           const PropertyValue& value) {
    Window* window = find_window(control.window);
    if (window == nullptr) {
        fault("write of " + describe(control) + ", which is not open");
        return;
    }
    // Text properties must be given Text and the others must not. The check comes before any
    // std::get below, so no value is read as the wrong alternative.
    if (is_text_property(property) != std::holds_alternative<Text>(value)) {
        fault("write of a value of the wrong type to " + describe(control));
        return;
    }
    if (!control.control.empty()) {
        if (ControlState* state = find_control(*window, control.control)) {
            write_control(*state, property, value, control);
        } else {
            fault("write of " + describe(control) + ", which does not exist");
        }
        return;
    }
    switch (property) {
    case Property::window_state:
        // Writing the state of a hidden window is ignored inside write_window_state.
        write_window_state(*window, std::get<std::int64_t>(value));
        break;
    case Property::window_shown:
        show_window(*window, std::get<std::int64_t>(value) != 0);
        break;
    case Property::label_text:
        window->title = std::get<Text>(value);
        break;
    default:
        fault("write of a control property of " + describe(control));
        break;
    }
}

// Returns false after the program has ended, for an unknown id, or while the window is being
// destroyed. An open window that is not being discarded is restored if minimised and otherwise
// raised, and no second one is created.
bool SimulatedWindowLayer::open_window(const WindowId& id) {
    if (ended_) {
        return false;
    }
    if (definitions_.count(id) == 0) {
        fault("open_window of " + id + ", which has no definition");
        return false;
    }
    if (Window* window = find_window(id)) {
        if (window->destroying) {
            return false;
        }
        if (!window->discard_pending) {
            if (window->placement == placement_minimised) {
                restore_window(*window, false);
            } else {
                activate(*window);
            }
            return true;
        }
        // A pending discard is carried out now, ahead of its queued message. That message holds
        // the old serial, so deliver_posted drops it once a new window exists.
        destroy_window(id);
        // Nothing is created if the destroy handler ended the program or if the window survived,
        // for instance because a handler made it again.
        if (ended_ || find_window(id) != nullptr) {
            return false;
        }
    }
    create_window(id);
    return true;
}

bool SimulatedWindowLayer::window_exists(const WindowId& id) const {
    return find_window(id) != nullptr;
}

void SimulatedWindowLayer::discard_window(const WindowId& id) {
    Window* window = find_window(id);
    if (window == nullptr) {
        fault("discard_window of " + id + ", which is not open");
        return;
    }
    // Repeated discards queue only one destroy message.
    if (window->discard_pending || window->destroying) {
        return;
    }
    window->discard_pending = true;
    // The destruction is posted rather than done, so it happens from the loop after the current
    // handler returns.
    posted_.push_back(Posted{id, window->serial, std::nullopt});
}

void SimulatedWindowLayer::place_window(const WindowId& id, int left, int top,
                                        std::optional<int> width, std::optional<int> height) {
    Window* window = find_window(id);
    if (window == nullptr) {
        fault("place_window of " + id + ", which is not open");
        return;
    }
    // A minimised or maximised window keeps its place; the new one is where
    // it will be restored to.
    const bool normal = window->placement == placement_normal;
    // The width and height default to the current rect for a normal window and to the restore rect
    // otherwise. A maximised window placed at (10, 20) with no size keeps normal_rect's size,
    // becomes {10, 20, w, h} in normal_rect, and does not move.
    const ScreenRect& base = normal ? window->rect : window->normal_rect;
    const ScreenRect target{left, top, width.value_or(base.width), height.value_or(base.height)};
    if (!normal) {
        window->normal_rect = target;
    } else if (target != window->rect) {
        // on_moved runs only when the rect actually changes, and set_position checks that the
        // corner moved.
        set_position(*window, target);
    }
}

int SimulatedWindowLayer::primary_screen_width() const {
    return screen_width_;
}

void SimulatedWindowLayer::show_context_menu(const WindowId& id, const Text& menu, MenuMode mode) {
    Window* window = find_window(id);
    if (window == nullptr) {
        fault("show_context_menu on " + id + ", which is not open");
        return;
    }
    const ControlState* top = find_control(*window, menu);
    if (top == nullptr || top->definition->kind != ControlKind::menu) {
        fault("show_context_menu of " + menu + ", which is no menu of " + id);
        return;
    }
    // Items are collected in control order: every menu_item control whose menu field names this
    // menu.
    MenuRecord record{id, menu, mode, {}, {}, 0, 0, std::nullopt, true, now_};
    for (const ControlState& item : window->controls) {
        if (item.definition->kind == ControlKind::menu_item && item.definition->menu == menu) {
            record.items.push_back(item.definition->name);
            record.captions.push_back(item.text);
        }
    }
    if (mode == MenuMode::tray) {
        // A tray menu brings its window to the foreground.
        activate(*window);
    }
    const MenuCorner corner = menu_corner(mode, cursor_x_, cursor_y_);
    record.x = corner.x;
    record.y = corner.y;
    MenuAnswer answer;
    // An unscripted menu is recorded as such and is answered with a default MenuAnswer.
    if (menu_answers_.empty()) {
        record.scripted = false;
        fault("unscripted menu " + menu + " of " + id);
    } else {
        answer = menu_answers_.front();
        menu_answers_.pop_front();
    }
    // The serial is taken before the nested loop. If the window is destroyed and reopened
    // meanwhile, the posted selection carries the old serial and is dropped.
    const std::uint64_t serial = window->serial;
    menus_.push_back(record);
    // The menu is kept by index, not by reference, because menus shown during the nested loop are
    // pushed onto menus_ too.
    const std::size_t index = menus_.size() - 1;

    // Timers and posted messages keep running for open_ms while the menu is open, but scheduled
    // user actions wait until the modal depth is zero again.
    run_nested_loop(answer.open_ms);

    if (!answer.item) {
        return;
    }
    const auto& items = menus_[index].items;
    // Choosing an item that the menu did not show is reported, and nothing is posted.
    if (std::find(items.begin(), items.end(), *answer.item) == items.end()) {
        fault("chose " + *answer.item + ", which menu " + menu + " does not show");
        return;
    }
    menus_[index].chosen = answer.item;
    // The selection is posted, so its on_selected handler runs from the loop after this call
    // returns, not inside it.
    posted_.push_back(Posted{id, serial, answer.item});
}

void SimulatedWindowLayer::update_tray_icon(const WindowId& id, const core::ByteBuffer& icon,
                                            const Text& tip) {
    Window* window = find_window(id);
    if (window == nullptr) {
        fault("update_tray_icon of " + id + ", which is not open");
        return;
    }
    // Empty bytes remove the tray icon.
    if (icon.empty()) {
        window->tray.reset();
        return;
    }
    // Bytes that fail the header check are reported but still stored.
    if (!looks_like_icon_file(icon)) {
        fault("update_tray_icon of " + id + " with bytes that are no icon file");
    }
    window->tray = TrayIcon{icon, Text(shown_tray_tip(tip))};
}

MessageAnswer SimulatedWindowLayer::show_message(const Text& text, MessageFlags flags,
                                                 const Text& caption) {
    // The record starts with the box's default answer. An unscripted box is reported and closed
    // with that answer after zero open time.
    MessageRecord record{text, flags, caption, default_answer(flags), true, now_};
    ScriptedMessage answer{record.answer, 0, {}};
    if (message_answers_.empty()) {
        record.scripted = false;
        fault("unscripted message box: " + text);
    } else {
        answer = message_answers_.front();
        message_answers_.pop_front();
        // Scripted keys take precedence over the scripted answer. If no key closes the box, the
        // default answer is kept. For example, "\x1b" in a group with no escape button is reported
        // and the default is returned.
        if (!answer.keys.empty()) {
            const std::optional<MessageAnswer> pressed = answer_of_keys(flags, answer.keys);
            if (!pressed) {
                fault("no key of \"" + answer.keys + "\" closes the box: " + text);
            }
            answer.answer = pressed.value_or(record.answer);
        }
        // An answer the box does not offer is reported and replaced by the default.
        if (offers(flags, answer.answer)) {
            record.answer = answer.answer;
        } else {
            fault("answer " + std::to_string(static_cast<int>(answer.answer)) +
                  " is not offered by the box: " + text);
        }
    }
    messages_.push_back(record);
    // The box stays open for open_ms of virtual time, and due timers and posted messages run
    // meanwhile.
    run_nested_loop(answer.open_ms);
    return record.answer;
}

// Only the first call records the exit code and clears the posted messages and any pending session
// end. Every call throws, so no code after it in the handler runs.
void SimulatedWindowLayer::end_program(int exit_code) {
    if (!ended_) {
        ended_ = true;
        exit_code_ = exit_code;
        posted_.clear();
        session_end_.reset();
    }
    throw ProgramEnd{};
}

// external_mutex_ guards only external_, so events can be queued from another thread while the
// loop runs.
void SimulatedWindowLayer::post_event(Handler event) {
    const std::lock_guard lock(external_mutex_);
    external_.push_back(std::move(event));
}

// A later call replaces the earlier end time.
void SimulatedWindowLayer::end_session(std::int64_t time) {
    session_end_ = time;
}

// Each round picks the earliest of the due timer, the scheduled action and the session end. With
// now 0, run_limit_ 1000 and only a tick due at 1500, it returns run_unfinished with the clock at
// 1000. It stops once the program ends or no window is left.
int SimulatedWindowLayer::run() {
    const std::int64_t limit = now_ + run_limit_;
    settle();
    while (running()) {
        std::optional<std::int64_t> next;
        if (const auto timer = earliest_due_timer()) {
            next = timer->due;
        }
        if (!scheduled_.empty()) {
            // value_or supplies the scheduled time when no timer is due, so min compares the time
            // with itself.
            next = std::min(next.value_or(scheduled_.begin()->first), scheduled_.begin()->first);
        }
        if (session_end_) {
            next = std::min(next.value_or(*session_end_), *session_end_);
        }
        if (!next || *next > limit) {
            now_ = std::max(now_, limit);
            return run_unfinished;
        }
        pump_until(*next);
    }
    return exit_code_;
}

// --- Screen and clock ---

void SimulatedWindowLayer::set_screen_size(int width, int height) {
    screen_width_ = width;
    screen_height_ = height;
}

int SimulatedWindowLayer::primary_screen_height() const {
    return screen_height_;
}

void SimulatedWindowLayer::advance(std::int64_t ms) {
    // Inside a handler this only moves the clock, and the events that fall due wait for the outer
    // loop. Outside a handler, a negative ms counts as zero.
    if (handler_depth_ > 0) {
        fault("advance inside a handler; elapse lets a handler take time");
        elapse(ms);
        return;
    }
    pump_until(now_ + std::max<std::int64_t>(ms, 0));
}

void SimulatedWindowLayer::settle() {
    // Delivers what is due at the current time, and does nothing while a handler runs.
    if (handler_depth_ == 0) {
        pump_until(now_);
    }
}

void SimulatedWindowLayer::elapse(std::int64_t ms) {
    // Moves only the clock. Whatever falls due is delivered by the next pump, in the order
    // pump_until gives.
    now_ += std::max<std::int64_t>(ms, 0);
}

void SimulatedWindowLayer::at(std::int64_t time, std::function<void()> action) {
    // scheduled_ is keyed by time, and pump_until takes begin() as the earliest action.
    scheduled_.emplace(time, std::move(action));
}

bool SimulatedWindowLayer::running() const {
    return !ended_ && !windows_.empty();
}

// --- Lookup ---

SimulatedWindowLayer::Window* SimulatedWindowLayer::find_window(const WindowId& id) {
    const auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : found->second.get();
}

const SimulatedWindowLayer::Window* SimulatedWindowLayer::find_window(const WindowId& id) const {
    const auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : found->second.get();
}

// A window reopened under the same id has a new serial, so stale messages and ticks find nothing
// here.
SimulatedWindowLayer::Window* SimulatedWindowLayer::find_instance(const WindowId& id,
                                                                  std::uint64_t serial) {
    Window* window = find_window(id);
    return window != nullptr && window->serial == serial ? window : nullptr;
}

SimulatedWindowLayer::ControlState* SimulatedWindowLayer::find_control(Window& window,
                                                                       const Text& name) {
    const auto found =
        std::find_if(window.controls.begin(), window.controls.end(),
                     [&name](const ControlState& state) { return state.definition->name == name; });
    return found == window.controls.end() ? nullptr : &*found;
}

const SimulatedWindowLayer::ControlState*
SimulatedWindowLayer::find_control(const Window& window, const Text& name) const {
    // Delegates to the non-const overload, which only searches and does not modify.
    return const_cast<SimulatedWindowLayer*>(this)->find_control(const_cast<Window&>(window), name);
}

SimulatedWindowLayer::ControlState*
SimulatedWindowLayer::reachable_control(const ControlRef& control) {
    Window* window = reachable_window(control.window);
    return window ? find_control(*window, control.control) : nullptr;
}

// --- Dispatch and event loop ---

void SimulatedWindowLayer::dispatch(const Handler& handler) {
    if (!handler || ended_) {
        return;
    }
    // The depth is counted for the whole handler, nested loops included.
    const DepthScope depth(handler_depth_);
    try {
        handler();
    } catch (const ProgramEnd&) {
        // Unwind through every nested loop to the outermost handler.
        if (handler_depth_ > 1) {
            // While nested, the end is rethrown so that every enclosing handler stops. For
            // example, a tick handler inside a message box calls end_program: at depth 2 it is
            // rethrown through the nested pump and the box, and the outer dispatch at depth 1
            // swallows it.
            throw;
        }
    }
}

void SimulatedWindowLayer::pump_until(std::int64_t deadline) {
    while (!ended_) {
        // Posted and external messages are taken before anything timed, whatever the deadline.
        if (deliver_posted() || deliver_external()) {
            continue;
        }
        const std::optional<DueTimer> timer = earliest_due_timer();
        const bool timer_due = timer && timer->due <= deadline;
        // User actions come only from the outer loop, never behind a box.
        const bool outer = handler_depth_ == 0 && modal_depth_ == 0;
        // Inside a handler or a box, the scheduled actions are hidden from this round.
        const auto action = outer ? scheduled_.begin() : scheduled_.end();
        // A handler that took time may have run the clock past the deadline:
        // what the user did meanwhile is waiting now.
        const bool action_due =
            action != scheduled_.end() && action->first <= std::max(deadline, now_);
        // The session's end comes before what falls due after it, behind an
        // open box too.
        if (session_end_ && *session_end_ <= std::max(deadline, now_) &&
            (!timer_due || *session_end_ <= timer->due) &&
            (!action_due || *session_end_ <= action->first)) {
            now_ = std::max(now_, *session_end_);
            deliver_session_end();
            continue;
        }
        // Input comes before a due tick: a tick is delivered first only when
        // it is delivered before the user acted. So a click made while a
        // handler blocked runs before the ticks that fell due meanwhile.
        if (timer_due && (!action_due || std::max(now_, timer->due) < action->first)) {
            now_ = std::max(now_, timer->due);
            deliver_tick(*timer);
        } else if (action_due) {
            now_ = std::max(now_, action->first);
            // The action is moved out and erased before it runs, so it cannot run twice and the
            // iterator is not used after the action changes scheduled_.
            const std::function<void()> run_action = std::move(action->second);
            scheduled_.erase(action);
            run_action();
        } else {
            break;
        }
    }
    // The clock never goes back; it ends at least at the deadline.
    now_ = std::max(now_, deadline);
}

bool SimulatedWindowLayer::deliver_posted() {
    if (posted_.empty()) {
        return false;
    }
    // The message is copied and popped before handling, because handlers may post more.
    const Posted message = std::move(posted_.front());
    posted_.pop_front();
    Window* window = find_instance(message.window, message.serial);
    if (window == nullptr) {
        // A message for a gone or replaced window is dropped but still counts as delivered, so the
        // loop looks again.
        return true;
    }
    if (!message.selected_item) {
        destroy_window(message.window);
    } else if (const ControlState* item = find_control(*window, *message.selected_item)) {
        dispatch(Handler(item->definition->on_selected));
    }
    return true;
}

bool SimulatedWindowLayer::deliver_external() {
    Handler event;
    {
        const std::lock_guard lock(external_mutex_);
        if (external_.empty()) {
            return false;
        }
        // The event is taken under the lock and dispatched after the lock is released, so a
        // handler that calls post_event does not wait on a lock that is already held.
        event = std::move(external_.front());
        external_.pop_front();
    }
    dispatch(event);
    return true;
}

void SimulatedWindowLayer::deliver_session_end() {
    // Cleared first so the session end fires once.
    session_end_.reset();
    dispatch([this] {
        // Each window's on_session_ending runs nested, and windows already gone are skipped. If
        // one of these handlers ends the program, its end is rethrown and the remaining windows
        // are skipped. Otherwise end_program(0) throws to the outer dispatch, which swallows it.
        for (const WindowId& id : open_windows()) {
            if (const Window* window = find_window(id)) {
                dispatch(Handler(window->definition->on_session_ending));
            }
        }
        end_program(0);
    });
}

std::optional<SimulatedWindowLayer::DueTimer> SimulatedWindowLayer::earliest_due_timer() const {
    std::optional<DueTimer> earliest;
    for (const auto& [id, window] : windows_) {
        for (std::size_t index = 0; index < window->controls.size(); ++index) {
            const ControlState& state = window->controls[index];
            // Controls that are not timers, or that have no positive interval, never tick.
            if (state.definition->kind != ControlKind::timer ||
                state.definition->interval_ms <= 0) {
                continue;
            }
            const DueTimer candidate{state.next_tick, window->serial, index, id};
            // Ties go to the older window, then to the earlier control, so the result does not
            // depend on the order windows_ is walked in.
            if (!earliest || std::tie(candidate.due, candidate.serial, candidate.control) <
                                 std::tie(earliest->due, earliest->serial, earliest->control)) {
                earliest = candidate;
            }
        }
    }
    return earliest;
}

// Ticks fall due on the grid of the timer's interval from its window's
// creation. The next one is set before the handler runs, so a tick that falls
// due while the handler runs is delivered once afterwards.
void SimulatedWindowLayer::deliver_tick(const DueTimer& due) {
    Window* window = find_instance(due.window, due.serial);
    ControlState& timer = window->controls[due.control];
    const std::int64_t interval = timer.definition->interval_ms;
    // For example, a window created at 1000 with interval 300, ticking at now 1950: 950/300 is 3,
    // so the next tick is at 1000 + 4·300 = 2200, and the missed ticks at 1300, 1600 and 1900
    // collapse into this one.
    timer.next_tick = window->created_at + ((now_ - window->created_at) / interval + 1) * interval;
    dispatch(Handler(timer.definition->on_periodic));
}

void SimulatedWindowLayer::run_nested_loop(std::int64_t open_ms) {
    // The modal depth stops pump_until from running user actions while the box or menu is open.
    // With open_ms 0, only what is due now is delivered.
    const DepthScope modal(modal_depth_);
    pump_until(now_ + std::max<std::int64_t>(open_ms, 0));
}

// --- Window lifetime and placement ---

void SimulatedWindowLayer::create_window(const WindowId& id) {
    // at throws for an unknown id, so callers check definitions_ first.
    const std::shared_ptr<const WindowDefinition> definition = definitions_.at(id);
    auto window = std::make_unique<Window>();
    window->id = id;
    window->definition = definition;
    window->serial = next_serial_++;
    window->created_at = now_;
    window->title = definition->title;
    window->rect = {definition->left, definition->top, definition->width, definition->height};
    if (definition->centred_at_creation) {
        window->rect = centred(window->rect);
    }
    window->normal_rect = window->rect;
    for (const ControlDefinition& control : definition->controls) {
        // ControlState points into the definition's control list, which stays alive through the
        // window's shared_ptr. The first tick is due one interval after creation.
        window->controls.push_back(ControlState{&control, control.text, control.text_colour,
                                                control.ticked, now_ + control.interval_ms});
        window->controls.back().shows_part =
            control.kind == ControlKind::edit_box && control.text.size() > edit_box_shown_limit;
    }
    const std::uint64_t serial = window->serial;
    windows_[id] = std::move(window);
    z_order_.push_back(id);
    // The window is not shown yet, so this only places it in the z order and does not make it
    // active.
    activate(*windows_[id]);

    dispatch(definition->on_created);
    // on_created may have destroyed the window, so on_moved runs only if the same instance
    // remains.
    if (find_instance(id, serial) != nullptr) {
        dispatch(definition->on_moved);
    }
    // A window whose discarding was asked for while it was being created is
    // never shown. One that is shows with the keyboard focus on its first
    // control that takes it.
    Window* created = find_instance(id, serial);
    if (created != nullptr && !ended_ && definition->visible && !created->discard_pending) {
        show_window(*created, true);
        if (const ControlDefinition* first = first_focus(*definition)) {
            set_focus({id, first->name});
        }
    }
}

void SimulatedWindowLayer::destroy_window(const WindowId& id) {
    Window* window = find_window(id);
    if (window == nullptr || window->destroying) {
        return;
    }
    // The destroying flag makes nested calls for this window do nothing while its handler runs.
    window->destroying = true;
    window->discard_pending = false;
    // The focus leaves before on_will_be_destroyed runs.
    if (focus_ && focus_->window == id) {
        leave_focus();
    }
    const std::shared_ptr<const WindowDefinition> definition = window->definition;
    const std::uint64_t serial = window->serial;

    dispatch(definition->on_will_be_destroyed);
    // If the handler ended the program or the instance is gone, the erase below is skipped.
    if (ended_ || find_instance(id, serial) == nullptr) {
        return;
    }
    // The tray icon and the timers go with the window.
    windows_.erase(id);
    z_order_.erase(std::remove(z_order_.begin(), z_order_.end(), id), z_order_.end());
    if (focus_ && focus_->window == id) {
        focus_.reset();
    }
    // Picks a new active window when the destroyed one was active.
    refresh_active();
}

void SimulatedWindowLayer::show_window(Window& window, bool shown) {
    if (!shown) {
        // Hiding gives up the focus and hands the active role to the next on-screen window.
        if (focus_ && focus_->window == window.id) {
            leave_focus();
        }
        window.shown = false;
        refresh_active();
        return;
    }
    window.shown = true;
    activate(window);
}

void SimulatedWindowLayer::set_position(Window& window, ScreenRect rect) {
    // Only a change of corner counts as a move; resizing alone does not run on_moved.
    const bool moved = rect.left != window.rect.left || rect.top != window.rect.top;
    window.rect = rect;
    if (moved) {
        dispatch(Handler(window.definition->on_moved));
    }
}

void SimulatedWindowLayer::minimise_window(Window& window) {
    if (window.placement == placement_minimised) {
        return;
    }
    if (focus_ && focus_->window == window.id) {
        leave_focus();
    }
    // The restore rect is saved only from normal placement, so a window minimised from maximised
    // keeps its earlier normal place.
    if (window.placement == placement_normal) {
        window.normal_rect = window.rect;
    }
    window.maximised_before_minimise = window.placement == placement_maximised;
    window.placement = placement_minimised;
    // The active window is chosen again before the move, so the on_moved handler already sees the
    // new active window.
    refresh_active();
    set_position(window, {minimised_left, minimised_top, window.rect.width, window.rect.height});
}

// Fills the whole stored screen size, and activation happens before the move.
void SimulatedWindowLayer::maximise_window(Window& window) {
    if (window.placement == placement_maximised) {
        return;
    }
    if (window.placement == placement_normal) {
        window.normal_rect = window.rect;
    }
    window.placement = placement_maximised;
    activate(window);
    set_position(window, {0, 0, screen_width_, screen_height_});
}

// Restoring shows the window. A window minimised from maximised goes back to
// maximised unless to_normal asks for its normal place.
void SimulatedWindowLayer::restore_window(Window& window, bool to_normal) {
    window.shown = true;
    if (window.placement == placement_normal) {
        activate(window);
        return;
    }
    // A window minimised from maximised goes back to full screen, unless to_normal is set.
    const bool to_maximised =
        !to_normal && window.placement == placement_minimised && window.maximised_before_minimise;
    window.placement = to_maximised ? placement_maximised : placement_normal;
    activate(window);
    set_position(window, to_maximised ? ScreenRect{0, 0, screen_width_, screen_height_}
                                      : window.normal_rect);
}

void SimulatedWindowLayer::write_window_state(Window& window, std::int64_t value) {
    // Hidden windows ignore the write.
    const WindowState state = requested_window_state(value);
    if (!window.shown) {
        return;
    }
    const WindowId id = window.id;
    const std::uint64_t serial = window.serial;
    switch (state) {
    case WindowState::normal:
        restore_window(window, true);
        break;
    case WindowState::restore_centred:
        restore_window(window, true);
        // The restore may have run on_moved, whose handler could destroy the window, so the window
        // is looked up again before centring.
        if (Window* restored = find_instance(id, serial)) {
            const ScreenRect target = centred(restored->rect);
            if (target != restored->rect) {
                set_position(*restored, target);
            }
        }
        break;
    case WindowState::minimised:
        minimise_window(window);
        break;
    case WindowState::maximised:
        maximise_window(window);
        break;
    }
}

// Raises the window to the top of its band (always-on-top windows above the
// others) and makes it the active window when it is on screen.
void SimulatedWindowLayer::activate(Window& window) {
    // The front of z_order_ is the top. An always-on-top window goes to the very front, and
    // another window goes in front of the first window that is not always-on-top. With [A (on
    // top), B, C], activating C gives [A, C, B]. Every id in z_order_ must be in windows_ for the
    // at call.
    z_order_.erase(std::remove(z_order_.begin(), z_order_.end(), window.id), z_order_.end());
    const auto first_of_band =
        std::find_if(z_order_.begin(), z_order_.end(), [&](const WindowId& id) {
            return window.definition->always_on_top || !windows_.at(id)->definition->always_on_top;
        });
    z_order_.insert(first_of_band, window.id);
    // A hidden or minimised window is raised but does not become active.
    if (window.shown && window.placement != placement_minimised) {
        active_ = window.id;
    }
}

// Keeps the current active window while it is still on screen. Otherwise picks the topmost
// on-screen window, or none.
void SimulatedWindowLayer::refresh_active() {
    const auto on_screen_window = [this](const WindowId& id) {
        const Window* window = find_window(id);
        return window != nullptr && window->shown && window->placement != placement_minimised;
    };
    if (active_ && on_screen_window(*active_)) {
        return;
    }
    const auto next = std::find_if(z_order_.begin(), z_order_.end(), on_screen_window);
    active_ = next == z_order_.end() ? std::nullopt : std::optional<WindowId>(*next);
}

// Integer division: a width of 1000 on a 1920-wide screen gives left 460. A window wider than the
// screen gets a negative left.
ScreenRect SimulatedWindowLayer::centred(const ScreenRect& rect) const {
    return {(screen_width_ - rect.width) / 2, (screen_height_ - rect.height) / 2, rect.width,
            rect.height};
}

} // namespace zorvane::ui
