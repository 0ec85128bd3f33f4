// The Win32 layer's window procedures and its event loop: what the system
// sends the windows goes to the layer as the events it stands for.

#include "ui/win32/win32_hooks.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <windowsx.h>

namespace zorvane::ui::win32 {

namespace {

// The hooks a window belongs to, remembered from its creation.
Win32Hooks* hooks_of(HWND hwnd, UINT message, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    return reinterpret_cast<Win32Hooks*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

TimerGroup* timer_group(Win32Window& window, UINT_PTR id) {
    const auto group = std::find_if(window.timer_groups.begin(), window.timer_groups.end(),
                                    [id](const TimerGroup& g) { return g.id == id; });
    return group == window.timer_groups.end() ? nullptr : &*group;
}

// The group's system timer ticks next in `ms`, and every `ms` after.
void arm(HWND hwnd, TimerGroup& group, ULONGLONG ms) {
    ms = std::max<ULONGLONG>(ms, USER_TIMER_MINIMUM);
    SetTimer(hwnd, group.id, static_cast<UINT>(ms), nullptr);
    group.armed_ms = ms;
}

} // namespace

OpenWindow* Win32Hooks::window_of(HWND hwnd) const {
    for (const auto& [id, window] : layer().open_windows()) {
        if (native(*window).hwnd == hwnd) {
            return window.get();
        }
    }
    return nullptr;
}

OpenControl* Win32Hooks::control_by_id(const OpenWindow& window, int id) const {
    const int index = id - first_control_id;
    if (index < 0 || static_cast<std::size_t>(index) >= window.by_index.size()) {
        return nullptr;
    }
    return window.by_index[static_cast<std::size_t>(index)];
}

OpenControl* Win32Hooks::control_of(HWND control) const {
    const OpenWindow* window = window_of(GetParent(control));
    return window ? control_by_id(*window, GetDlgCtrlID(control)) : nullptr;
}

LRESULT CALLBACK Win32Hooks::window_procedure(HWND hwnd, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
    Win32Hooks* hooks = hooks_of(hwnd, message, lparam);
    OpenWindow* window = hooks ? hooks->window_of(hwnd) : nullptr;
    if (!window) {
        // Before the window joins the table and while it is destroyed.
        if (message == WM_CLOSE) {
            return 0;
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    const LRESULT result = hooks->handle(*window, message, wparam, lparam);
    hooks->draw_changed_labels();
    return result;
}

std::optional<LRESULT> Win32Hooks::handle_painting(OpenWindow& window, UINT message, WPARAM wparam,
                                                   LPARAM lparam) {
    switch (message) {
    case WM_ERASEBKGND:
        paint_background(window, reinterpret_cast<HDC>(wparam));
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        if (HDC dc = BeginPaint(native(window).hwnd, &paint)) {
            paint_window_labels(window, dc, paint.rcPaint);
            EndPaint(native(window).hwnd, &paint);
        }
        return 0;
    }
    case WM_SYSCOLORCHANGE:
        // The background may be the system's button face.
        native(window).backdrop.release();
        return std::nullopt;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        // A read-only edit box (one showing part of a long text) keeps the
        // system's colours.
        if (const OpenControl* control = control_of(reinterpret_cast<HWND>(lparam));
            control && control->definition->kind == ControlKind::edit_box) {
            return std::nullopt;
        }
        // Check boxes stand on the window's background.
        SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
        HBRUSH brush = native(window).background_brush;
        return reinterpret_cast<LRESULT>(brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        if (item->CtlType != ODT_STATIC) {
            return std::nullopt;
        }
        if (const OpenControl* label = control_by_id(window, static_cast<int>(item->CtlID))) {
            paint_label_item(window, *label, *item);
        }
        return TRUE;
    }
    default:
        return std::nullopt;
    }
}

LRESULT Win32Hooks::handle(OpenWindow& window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (const std::optional<LRESULT> painted = handle_painting(window, message, wparam, lparam)) {
        return *painted;
    }
    HWND hwnd = native(window).hwnd;
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wparam) != BN_CLICKED || lparam == 0) {
            break;
        }
        if (const OpenControl* control = control_by_id(window, LOWORD(wparam))) {
            layer().clicked(window, *control);
        }
        return 0;
    case WM_TIMER:
        handle_timer(window, wparam);
        return 0;
    case WM_MOVE:
    case WM_SIZE:
        // Minimising and restoring count as moves.
        layer().window_moved(window);
        break;
    case WM_CLOSE:
        // The close button, Alt+F4 or Esc.
        layer().close_requested(window);
        return 0;
    case WM_QUERYENDSESSION:
        // The session may end: what the user typed is saved when it does.
        return TRUE;
    case WM_ENDSESSION:
        // The session really ends: the windows save, and the program ends
        // before the system ends it.
        if (wparam != FALSE) {
            layer().session_ends();
        }
        return 0;
    case WM_ACTIVATE:
        activated(window, wparam);
        return 0;
    case WM_MOUSEACTIVATE:
        // A window without a caption is not activated through one. Under wine
        // the window manager's offer of the X focus comes as a click on the
        // caption, and a late offer to the floating window, shown just before
        // the main window at start-up, took the activation back from the main
        // window. Declined, wine gives the focus to the window that has it.
        if (window.definition.border == Border::none && LOWORD(lparam) == HTCAPTION) {
            return MA_NOACTIVATE;
        }
        break;
    case WM_SETFOCUS:
        // The focus given to the window itself goes on to its control.
        if (native(window).focus && IsWindow(native(window).focus)) {
            SetFocus(native(window).focus);
            return 0;
        }
        break;
    case WM_GETDPISCALEDSIZE:
        *reinterpret_cast<SIZE*>(lparam) = outer_size_at(window, Scale(LOWORD(wparam)));
        return TRUE;
    case WM_DPICHANGED:
        rescale(window, Scale(LOWORD(wparam)), *reinterpret_cast<const RECT*>(lparam));
        return 0;
    case message_tray:
        tray_message(window, lparam);
        return 0;
    case WM_GETOBJECT:
        if (const std::optional<LRESULT> object =
                native(window).accessible.answer(hwnd, wparam, lparam, *this)) {
            return *object;
        }
        break;
    default:
        if (message == taskbar_created_ && window.tray_tip) {
            // The shell started again and forgot every entry.
            native(window).tray_shown = false;
            show_tray(window);
            return 0;
        }
        if (handle_mouse(window, message, wparam, lparam)) {
            return 0;
        }
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

void Win32Hooks::handle_timer(OpenWindow& window, WPARAM id) {
    HWND hwnd = native(window).hwnd;
    if (id == tray_retry_timer) {
        if (window.tray_tip && !native(window).tray_shown) {
            show_tray(window);
        } else {
            KillTimer(hwnd, tray_retry_timer);
        }
        return;
    }
    TimerGroup* group = timer_group(native(window), id);
    if (!group) {
        return;
    }
    if (group->put_off == 0) {
        // A new round. A timer keeps its phase: after a round that came late
        // because a handler held the thread, the next would fall due moments
        // later, two ticks in a row. A late round starts the period anew.
        const ULONGLONG now = GetTickCount64();
        const bool late = now - group->round_began > group->interval_ms + group->interval_ms / 2;
        if (late || group->armed_ms != group->interval_ms) {
            arm(hwnd, *group, group->interval_ms);
        }
        group->round_began = now;
    }
    tick_timers(window, id);
}

bool Win32Hooks::start_timer(OpenWindow& window, const OpenControl& timer) {
    std::vector<TimerGroup>& groups = native(window).timer_groups;
    const auto interval = static_cast<ULONGLONG>(timer.definition->interval_ms);
    const auto group = std::find_if(groups.begin(), groups.end(), [interval](const TimerGroup& g) {
        return g.interval_ms == interval;
    });
    if (group != groups.end()) {
        group->timers.push_back(&timer);
        return true;
    }
    const UINT_PTR id = first_control_id + timer.index;
    if (SetTimer(native(window).hwnd, id, static_cast<UINT>(interval), nullptr) == 0) {
        return false;
    }
    groups.push_back({id, interval, interval, GetTickCount64(), {&timer}});
    return true;
}

// Each timer of the group ticks in turn, as the system's timers falling due
// together would, but from one message. A round that has held the thread
// too long puts the rest of its ticks off until the input and painting
// pending now are handled, as a system tick would wait, and then goes on
// where it stopped; the next round keeps the period's phase.
void Win32Hooks::tick_timers(OpenWindow& window, UINT_PTR group_id) {
    const WindowId id = window.id();
    const std::uint64_t serial = window.serial;
    TimerGroup& group = *timer_group(native(window), group_id);
    const std::size_t first = std::exchange(group.put_off, 0);
    // A handler may take the window down, and its groups with it.
    const std::vector<const OpenControl*> timers = group.timers;
    const ULONGLONG began = GetTickCount64();
    for (std::size_t next = first; next < timers.size(); ++next) {
        OpenWindow* still = layer().find_window(id, serial);
        if (!still) {
            return;
        }
        const ULONGLONG now = GetTickCount64();
        if (next > first && now - began > most_ticking_in_a_row_ms) {
            TimerGroup& stopped = *timer_group(native(*still), group_id);
            stopped.put_off = next;
            arm(native(*still).hwnd, stopped, USER_TIMER_MINIMUM);
            return;
        }
        layer().timer_ticked(*still, *timers[next]);
    }
    if (first > 0) {
        if (OpenWindow* still = layer().find_window(id, serial)) {
            TimerGroup& finished = *timer_group(native(*still), group_id);
            const ULONGLONG now = GetTickCount64();
            const ULONGLONG next_round = finished.round_began + finished.interval_ms;
            arm(native(*still).hwnd, finished, next_round > now ? next_round - now : 0);
        }
    }
}

// The mouse on the window's body: dragging it where the definition allows,
// double-clicks and the right button.
bool Win32Hooks::handle_mouse(OpenWindow& window, UINT message, WPARAM wparam, LPARAM lparam) {
    Win32Window& made = native(window);
    switch (message) {
    case WM_LBUTTONDOWN:
        if (window.definition.drag_by_body) {
            begin_drag(window, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        }
        return true;
    case WM_MOUSEMOVE:
        continue_drag(window, (wparam & MK_LBUTTON) != 0);
        return true;
    case WM_LBUTTONUP:
        if (made.dragging) {
            made.dragging = false;
            ReleaseCapture();
        }
        return true;
    case WM_CAPTURECHANGED:
        made.dragging = false;
        return true;
    case WM_LBUTTONDBLCLK:
        layer().pointer_event(window, nullptr, PointerEvent::double_clicked);
        return true;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        layer().pointer_event(window, nullptr, PointerEvent::right_button);
        return true;
    default:
        return false;
    }
}

// A window keeps the control that had the keyboard focus when it lost the
// activation, and gives it back when it is active again, as a dialog does.
void Win32Hooks::activated(OpenWindow& window, WPARAM wparam) {
    Win32Window& made = native(window);
    const bool minimised = HIWORD(wparam) != 0;
    if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(made.hwnd, focus)) {
            made.focus = focus;
        }
    } else if (!minimised) {
        SetFocus(made.focus && IsWindow(made.focus) ? made.focus : made.hwnd);
    }
}

void Win32Hooks::focus_control(OpenWindow& window, OpenControl& control) {
    Win32Window& made = native(window);
    if (const Win32Control* box = native(control); box && box->hwnd) {
        made.focus = box->hwnd;
        if (GetActiveWindow() == made.hwnd) {
            SetFocus(made.focus);
        }
    }
}

// Moving by the body: a left press anywhere on the window or one of its
// labels grabs it, as if its caption had been grabbed.
void Win32Hooks::begin_drag(OpenWindow& window, POINT client_point) {
    Win32Window& made = native(window);
    made.dragging = true;
    RECT outer{};
    GetWindowRect(made.hwnd, &outer);
    POINT screen = client_point;
    ClientToScreen(made.hwnd, &screen);
    made.drag_offset = {screen.x - outer.left, screen.y - outer.top};
    SetCapture(made.hwnd);
}

void Win32Hooks::continue_drag(OpenWindow& window, bool button_down) {
    Win32Window& made = native(window);
    if (!made.dragging) {
        return;
    }
    if (!button_down) {
        made.dragging = false;
        ReleaseCapture();
        return;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT outer{};
    GetWindowRect(made.hwnd, &outer);
    const POINT target{cursor.x - made.drag_offset.x, cursor.y - made.drag_offset.y};
    if (target.x != outer.left || target.y != outer.top) {
        SetWindowPos(made.hwnd, nullptr, target.x, target.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT CALLBACK Win32Hooks::anchor_procedure(HWND hwnd, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
    Win32Hooks* hooks = hooks_of(hwnd, message, lparam);
    const bool own = message == message_release || message == message_call ||
                     (message == WM_TIMER && wparam == release_ticks_timer);
    if (hooks && own) {
        hooks->handle_anchor(message);
        hooks->draw_changed_labels();
        return 0;
    }
    if (message == WM_CLOSE) {
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

void Win32Hooks::handle_anchor(UINT message) {
    if (message == message_call) {
        std::function<void()> call;
        {
            const std::lock_guard lock(posted_mutex_);
            if (posted_.empty()) {
                return;
            }
            call = std::move(posted_.front());
            posted_.pop_front();
        }
        call();
        return;
    }
    if (message == message_release) {
        // Posted messages come before input: only the held events that are
        // not ticks run now, in the order they arose.
        layer().gate().release(false);
        if (layer().gate().holds_ticks()) {
            SetTimer(anchor_, release_ticks_timer, USER_TIMER_MINIMUM, nullptr);
        }
        return;
    }
    KillTimer(anchor_, release_ticks_timer);
    layer().gate().release();
}

void Win32Hooks::post(std::function<void()> call) {
    {
        const std::lock_guard lock(posted_mutex_);
        posted_.push_back(std::move(call));
    }
    PostMessageW(anchor_, message_call, 0, 0);
}

void Win32Hooks::request_release() {
    PostMessageW(anchor_, message_release, 0, 0);
}

// Keys the windows handle before the controls see them: Esc closes a window
// that asks for it, Tab moves between its controls.
bool Win32Hooks::pre_translate(MSG& message) {
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    const OpenWindow* window = root ? window_of(root) : nullptr;
    if (!window) {
        return false;
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
        window->definition.esc_closes) {
        PostMessageW(root, WM_CLOSE, 0, 0);
        return true;
    }
    return IsDialogMessageW(root, &message) != FALSE;
}

void Win32Hooks::dispatch(MSG& message) {
    if (!pre_translate(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

int Win32Hooks::run_loop() {
    MSG message{};
    while (true) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            return static_cast<int>(message.wParam);
        }
        if (got == -1) {
            return 0;
        }
        dispatch(message);
        draw_changed_labels();
    }
}

void Win32Hooks::quit_loop(int exit_code) {
    PostQuitMessage(exit_code);
}

void Win32Hooks::process_pending() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Left for run(), which ends on it.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        dispatch(message);
    }
    draw_changed_labels();
}

} // namespace zorvane::ui::win32
