// Drives the Win32 window layer for the window layers' shared suite, on a real
// Windows (wine on a virtual screen): keys and mouse messages go to the real
// controls, message boxes and pop-up menus are found and worked while their
// modal loops run, and what the user sees is read back from the controls.

#include "tests/ui/win32/win32_layer_driver.h"

#include "tests/ui/conformance/window_layer_conformance.h"
#include "ui/win32/win32_text.h"
#include "ui/win32/win32_window_layer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

namespace zorvane::ui {
namespace {

using win32::from_wide;
using win32::to_wide;

constexpr DWORD settle_quiet_ms = 30;

std::wstring window_text(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

bool has_class(HWND hwnd, std::wstring_view wanted) {
    wchar_t kind[32] = {};
    GetClassNameW(hwnd, kind, static_cast<int>(std::size(kind)));
    return _wcsicmp(kind, std::wstring(wanted).c_str()) == 0;
}

// What a static control draws of its text: without SS_NOPREFIX, "&x" shows
// as an underlined x and "&&" as one ampersand.
std::wstring drawn_caption(std::wstring text, bool prefixes) {
    if (!prefixes) {
        return text;
    }
    std::wstring drawn;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == L'&' && at + 1 < text.size()) {
            ++at;
        }
        drawn.push_back(text[at]);
    }
    return drawn;
}

// A button's caption without its mnemonic marker: "是(&Y)" is shown "是(Y)".
Text without_mnemonic(std::wstring caption) {
    std::erase(caption, L'&');
    return from_wide(caption);
}

// The first visible window of this thread with the given class.
HWND thread_window(const wchar_t* kind) {
    struct Search {
        const wchar_t* kind;
        HWND found;
    } search{kind, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* wanted = reinterpret_cast<Search*>(data);
            if (IsWindowVisible(hwnd) && has_class(hwnd, wanted->kind)) {
                wanted->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> children(HWND parent) {
    std::vector<HWND> found;
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The buttons of a message box, left to right.
std::vector<HWND> box_buttons(HWND box) {
    std::vector<HWND> buttons;
    for (HWND child : children(box)) {
        if (IsWindowVisible(child) && has_class(child, L"Button")) {
            buttons.push_back(child);
        }
    }
    std::sort(buttons.begin(), buttons.end(), [](HWND a, HWND b) {
        RECT left{};
        RECT right{};
        GetWindowRect(a, &left);
        GetWindowRect(b, &right);
        return left.left < right.left;
    });
    return buttons;
}

// The message of a box: its static text, not its icon.
std::wstring box_text(HWND box) {
    for (HWND child : children(box)) {
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
        if (has_class(child, L"Static") && (style & SS_TYPEMASK) != SS_ICON &&
            GetWindowTextLengthW(child) > 0) {
            return window_text(child);
        }
    }
    return {};
}

// Key messages as the keyboard gives them, handed to the box's own dialog
// handling as its modal loop would.
void press_in_box(HWND box, BoxKey key, char letter) {
    HWND focus = GetFocus();
    HWND target = focus && (focus == box || IsChild(box, focus)) ? focus : box;
    const UINT virtual_key = key == BoxKey::enter    ? VK_RETURN
                             : key == BoxKey::escape ? VK_ESCAPE
                                                     : static_cast<UINT>(letter);
    MSG down{target, WM_KEYDOWN, virtual_key, 1, 0, {}};
    if (!IsDialogMessageW(box, &down)) {
        DispatchMessageW(&down);
    }
    if (key == BoxKey::letter && IsWindow(box) && IsWindowVisible(box)) {
        MSG typed{target, WM_CHAR, static_cast<WPARAM>(letter | 0x20), 1, 0, {}};
        if (!IsDialogMessageW(box, &typed)) {
            DispatchMessageW(&typed);
        }
    }
}

} // namespace

Win32Driver* Win32Driver::watching_ = nullptr;

Win32Driver::Win32Driver()
    : layer_(std::make_unique<win32::Win32WindowLayer>()) {}

Win32Driver::~Win32Driver() {
    stop_watch();
    layer_.reset();
    // Timer and release messages of the windows just gone stay behind.
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

WindowLayer& Win32Driver::layer() {
    return *layer_;
}

void Win32Driver::idle(std::int64_t ms) {
    const std::int64_t end = now() + ms;
    while (true) {
        layer_->process_pending();
        const std::int64_t left = end - now();
        if (left <= 0) {
            return;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
    }
}

void Win32Driver::settle() {
    // Handling one message may post the next (a move report, a release of
    // held events), and under wine the window manager answers a change of
    // state a moment later: the queue is emptied until it stays empty a
    // little while.
    for (int pass = 0; pass < 100; ++pass) {
        layer_->process_pending();
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, settle_quiet_ms, QS_ALLINPUT) ==
            WAIT_TIMEOUT) {
            return;
        }
    }
}

void Win32Driver::block(std::int64_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    // The ticks that fell due meanwhile reach the layer before the handler
    // returns, as they do when a call inside a handler runs a message loop of
    // its own: the layer holds them, merged, and must hand them out no
    // earlier than a tick the system merged itself, after waiting input.
    MSG message{};
    while (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        DispatchMessageW(&message);
    }
}

std::int64_t Win32Driver::now() {
    return static_cast<std::int64_t>(GetTickCount64());
}

bool Win32Driver::type(const ControlRef& box, std::string_view text) {
    HWND edit = focus_edit(box);
    if (!edit) {
        return false;
    }
    for (const wchar_t character : to_wide(text)) {
        SendMessageW(edit, WM_CHAR, character, 1);
    }
    return true;
}

bool Win32Driver::paste(const ControlRef& box, std::string_view text) {
    HWND edit = focus_edit(box);
    if (!edit || !OpenClipboard(edit)) {
        return false;
    }
    EmptyClipboard();
    const std::wstring wide = to_wide(text);
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory) {
        std::memcpy(GlobalLock(memory), wide.c_str(), bytes);
        GlobalUnlock(memory);
        if (!SetClipboardData(CF_UNICODETEXT, memory)) {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
    SendMessageW(edit, WM_PASTE, 0, 0);
    return memory != nullptr;
}

bool Win32Driver::erase(const ControlRef& box, int count) {
    HWND edit = focus_edit(box);
    for (int i = 0; edit && i < count; ++i) {
        SendMessageW(edit, WM_CHAR, VK_BACK, 1);
    }
    return edit != nullptr;
}

bool Win32Driver::replace(const ControlRef& box, std::string_view text) {
    HWND edit = focus_edit(box);
    if (!edit) {
        return false;
    }
    SendMessageW(edit, EM_SETSEL, 0, -1);
    if (text.empty()) {
        SendMessageW(edit, WM_CHAR, VK_BACK, 1);
    }
    for (const wchar_t character : to_wide(text)) {
        SendMessageW(edit, WM_CHAR, character, 1);
    }
    return true;
}

void Win32Driver::leave(const ControlRef& box) {
    HWND control = hwnd(box);
    if (control && GetFocus() == control) {
        SetFocus(hwnd({box.window, {}}));
    }
}

bool Win32Driver::click(const ControlRef& control) {
    HWND button = hwnd(control);
    if (!button || !has_class(button, L"Button") || !usable(button) || !activate(control.window)) {
        return false;
    }
    // A press and a release over the button: it takes the focus and clicks.
    SendMessageW(button, BM_CLICK, 0, 0);
    return true;
}

void Win32Driver::queue_click(const ControlRef& control) {
    HWND button = hwnd(control);
    ASSERT_NE(button, nullptr);
    RECT area{};
    GetWindowRect(button, &area);
    // The mouse itself: the press and release wait in the input queue, which
    // the system empties after the posted messages and before due ticks.
    ASSERT_TRUE(SetCursorPos((area.left + area.right) / 2, (area.top + area.bottom) / 2));
    INPUT click[2] = {};
    click[0].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    click[1].type = INPUT_MOUSE;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ASSERT_EQ(SendInput(2, click, sizeof(INPUT)), 2u);
}

bool Win32Driver::double_click(const ControlRef& target) {
    HWND hwnd_target = nullptr;
    LPARAM at = 0;
    if (!mouse_target(target, hwnd_target, at)) {
        return false;
    }
    // What the system sends for a double-click: the second press comes as a
    // double-click message. A release goes where the mouse is captured.
    auto release = [&] {
        HWND captured = GetCapture();
        SendMessageW(captured ? captured : hwnd_target, WM_LBUTTONUP, 0, at);
    };
    SendMessageW(hwnd_target, WM_LBUTTONDOWN, MK_LBUTTON, at);
    release();
    if (IsWindow(hwnd_target)) {
        SendMessageW(hwnd_target, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    }
    if (IsWindow(hwnd_target)) {
        release();
    }
    return true;
}

bool Win32Driver::right_button(const ControlRef& target) {
    HWND hwnd_target = nullptr;
    LPARAM at = 0;
    if (!mouse_target(target, hwnd_target, at)) {
        return false;
    }
    SendMessageW(hwnd_target, WM_RBUTTONDOWN, MK_RBUTTON, at);
    if (IsWindow(hwnd_target)) {
        SendMessageW(hwnd_target, WM_RBUTTONUP, 0, at);
    }
    return true;
}

bool Win32Driver::press_escape(const WindowId& window) {
    return press(window, VK_ESCAPE);
}

bool Win32Driver::press_tab(const WindowId& window) {
    return press(window, VK_TAB);
}

// A key on the active window, where the keyboard focus is.
bool Win32Driver::press(const WindowId& window, WPARAM key) {
    if (!activate(window)) {
        return false;
    }
    HWND root = hwnd({window, {}});
    HWND focus = GetFocus();
    HWND target = focus && (focus == root || IsChild(root, focus)) ? focus : root;
    // Through the queue, where the layer sees keys before the controls do.
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
    return true;
}

bool Win32Driver::close(const WindowId& window) {
    HWND root = hwnd({window, {}});
    if (!root || !IsWindowVisible(root)) {
        return false;
    }
    // What the close button sends.
    PostMessageW(root, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

bool Win32Driver::type_at_focus(std::string_view text) {
    settle();
    HWND focus = GetFocus();
    if (!focus || !has_class(focus, L"Edit")) {
        return false;
    }
    for (const wchar_t character : to_wide(text)) {
        SendMessageW(focus, WM_CHAR, character, 1);
    }
    return true;
}

std::optional<Text> Win32Driver::focus(const WindowId& window) {
    settle();
    HWND focused = GetFocus();
    const OpenWindow* open = layer_->find_window(window);
    if (!focused || !open) {
        return std::nullopt;
    }
    for (const auto& [name, control] : open->controls) {
        if (hwnd({window, name}) == focused) {
            return name;
        }
    }
    return std::nullopt;
}

void Win32Driver::tray(const WindowId& window, TrayAction action) {
    HWND owner = hwnd({window, {}});
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(layer_->has_tray_icon(window)) << "no icon to act on";
    std::vector<UINT> mouse;
    switch (action) {
    case TrayAction::click:
        mouse = {WM_LBUTTONDOWN, WM_LBUTTONUP};
        break;
    case TrayAction::double_click:
        mouse = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
        break;
    case TrayAction::right_click:
        mouse = {WM_RBUTTONDOWN, WM_RBUTTONUP};
        break;
    }
    // The shell posts each mouse action to the icon's window with the
    // message and id the icon was added with.
    for (const UINT action_message : mouse) {
        PostMessageW(owner, win32_tray_message, win32_tray_id, static_cast<LPARAM>(action_message));
    }
}

void Win32Driver::answer_next_message(BoxResponse response, std::int64_t open_ms) {
    box_response_ = std::move(response);
    box_open_ms_ = open_ms;
    box_seen_.reset();
    start_watch();
}

std::optional<ShownMessage> Win32Driver::last_message() {
    return last_message_;
}

void Win32Driver::choose_next_menu(std::optional<Text> caption, std::int64_t open_ms) {
    menu_choice_ = std::move(caption);
    menu_pending_ = true;
    menu_open_ms_ = open_ms;
    menu_seen_.reset();
    start_watch();
}

std::optional<ShownMenu> Win32Driver::last_menu() {
    return last_menu_;
}

void Win32Driver::set_cursor(int x, int y) {
    SetCursorPos(x, y);
}

std::optional<DriverRect> Win32Driver::window_rect(const WindowId& window) {
    HWND root = hwnd({window, {}});
    RECT outer{};
    if (!root || !GetWindowRect(root, &outer)) {
        return std::nullopt;
    }
    return DriverRect{outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top};
}

int Win32Driver::screen_height() {
    return GetSystemMetrics(SM_CYSCREEN);
}

std::optional<Text> Win32Driver::shown_text(const ControlRef& label) {
    HWND control = hwnd(label);
    if (!control) {
        // A label its window draws shows its text as the layer holds it, with
        // no mnemonic prefixes, as a label's window reads it out.
        const OpenControl* drawn = layer_->find_control(label);
        if (drawn && layer_->label_place(label)) {
            return drawn->label_text;
        }
        return std::nullopt;
    }
    // Buttons and check boxes always draw "&x" as an underlined x.
    if (has_class(control, L"Button")) {
        return from_wide(drawn_caption(window_text(control), true));
    }
    if (has_class(control, L"Edit")) {
        return from_wide(window_text(control));
    }
    if (!has_class(control, L"Static")) {
        return std::nullopt;
    }
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
    return from_wide(drawn_caption(window_text(control), !(style & SS_NOPREFIX)));
}

std::optional<ShownLabel> Win32Driver::shown_label(const ControlRef& label) {
    const std::optional<Rect> place = layer_->label_place(label);
    const std::optional<int> text_width = layer_->drawn_text_width(label);
    const OpenControl* shown = layer_->find_control(label);
    if (!place || !text_width || !shown) {
        return std::nullopt;
    }
    return ShownLabel{
        {place->left, place->top, place->width, place->height}, shown->text_height, *text_width};
}

// As the system ends a session, to each top-level window; the windows learn
// it from their loop, whichever runs then.
void Win32Driver::end_session() {
    for (const auto& [id, window] : layer_->open_windows()) {
        if (HWND target = hwnd({id, {}})) {
            PostMessageW(target, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        }
    }
}

std::optional<Text> Win32Driver::tray_tip(const WindowId& window) {
    if (!layer_->has_tray_icon(window)) {
        return std::nullopt;
    }
    return layer_->tray_tip(window);
}

void Win32Driver::exit_if_ended() {}

HWND Win32Driver::hwnd(const ControlRef& ref) const {
    return static_cast<HWND>(layer_->native_handle(ref));
}

bool Win32Driver::usable(HWND control) {
    return IsWindowVisible(control) && IsWindowEnabled(control);
}

bool Win32Driver::activate(const WindowId& window) {
    HWND root = hwnd({window, {}});
    if (!root || !IsWindowVisible(root)) {
        return false;
    }
    if (GetForegroundWindow() != root) {
        SetForegroundWindow(root);
    }
    return true;
}

HWND Win32Driver::focus_edit(const ControlRef& box) {
    HWND edit = hwnd(box);
    if (!edit || !has_class(edit, L"Edit") || !usable(edit) || !activate(box.window)) {
        return nullptr;
    }
    SetFocus(edit);
    const auto end = static_cast<WPARAM>(GetWindowTextLengthW(edit));
    SendMessageW(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
    return edit;
}

// The window's body: a point near its bottom-right corner, where no control
// lies; a control: its middle. In the target's client coordinates.
// Where the mouse acts on a target: the target's own window, or for a label
// its window draws, that window at the label's middle, as the system sends
// it there.
bool Win32Driver::mouse_target(const ControlRef& target, HWND& receiver, LPARAM& at) const {
    receiver = hwnd(target);
    if (receiver) {
        at = point_of(target, receiver);
        return usable(receiver);
    }
    const std::optional<Rect> place = layer_->label_place(target);
    receiver = place ? hwnd({target.window, {}}) : nullptr;
    if (!receiver || !usable(receiver)) {
        return false;
    }
    at = MAKELPARAM(place->left + place->width / 2, place->top + place->height / 2);
    return true;
}

LPARAM Win32Driver::point_of(const ControlRef& target, HWND hwnd_target) {
    RECT area{};
    GetClientRect(hwnd_target, &area);
    if (target.control.empty()) {
        return MAKELPARAM(area.right - 10, area.bottom - 10);
    }
    return MAKELPARAM(area.right / 2, area.bottom / 2);
}

// Boxes and menus run modal loops of their own; a thread timer, which those
// loops dispatch, looks for them every few milliseconds.
void Win32Driver::start_watch() {
    watching_ = this;
    if (!watch_timer_) {
        watch_timer_ = SetTimer(nullptr, 0, 5, &Win32Driver::watch_tick);
    }
}

void Win32Driver::stop_watch() {
    if (watch_timer_) {
        KillTimer(nullptr, watch_timer_);
        watch_timer_ = 0;
    }
    if (watching_ == this) {
        watching_ = nullptr;
    }
}

void CALLBACK Win32Driver::watch_tick(HWND, UINT, UINT_PTR, DWORD) {
    if (watching_) {
        watching_->watch();
    }
}

// Notes when a box or menu was first seen open; true once it has been open
// for open_ms.
bool Win32Driver::open_for(std::optional<std::int64_t>& seen, std::int64_t open_ms) {
    if (!seen) {
        seen = now();
    }
    return now() - *seen >= open_ms;
}

void Win32Driver::watch() {
    if (box_response_) {
        if (HWND box = thread_window(L"#32770"); box && open_for(box_seen_, box_open_ms_)) {
            answer(box);
        }
    }
    if (menu_pending_) {
        if (HWND menu = thread_window(L"#32768"); menu && open_for(menu_seen_, menu_open_ms_)) {
            choose(menu);
        }
    }
    if (!box_response_ && !menu_pending_) {
        stop_watch();
    }
}

void Win32Driver::answer(HWND box) {
    const BoxResponse response = *std::exchange(box_response_, std::nullopt);
    ShownMessage shown{from_wide(window_text(box)), from_wide(box_text(box)), {}};
    const std::vector<HWND> buttons = box_buttons(box);
    for (HWND button : buttons) {
        shown.buttons.push_back(without_mnemonic(window_text(button)));
    }
    last_message_ = shown;
    if (response.button) {
        const Text wanted = caption_of(*response.button);
        for (HWND button : buttons) {
            if (without_mnemonic(window_text(button)) == wanted) {
                SendMessageW(button, BM_CLICK, 0, 0);
                return;
            }
        }
        ADD_FAILURE() << "the box has no button for answer " << static_cast<int>(*response.button);
        EndDialog(box, IDCANCEL);
        return;
    }
    for (const auto& [key, letter] : response.keys) {
        press_in_box(box, key, letter);
        if (!IsWindow(box) || !IsWindowVisible(box)) {
            return;
        }
    }
}

Text Win32Driver::caption_of(MessageAnswer answer) {
    for (MessageFlags group = message_ok; group <= message_retry_cancel; ++group) {
        for (const MessageButton& button : message_buttons(group)) {
            if (button.answer == answer) {
                return Text(button.caption);
            }
        }
    }
    return {};
}

void Win32Driver::choose(HWND menu_window) {
    menu_pending_ = false;
    auto menu = reinterpret_cast<HMENU>(SendMessageW(menu_window, MN_GETHMENU, 0, 0));
    ShownMenu shown;
    RECT place{};
    GetWindowRect(menu_window, &place);
    shown.left = place.left;
    shown.top = place.top;
    shown.right = place.right;
    std::optional<int> chosen;
    const int count = menu ? GetMenuItemCount(menu) : 0;
    for (int index = 0; index < count; ++index) {
        wchar_t caption[128] = {};
        GetMenuStringW(menu, static_cast<UINT>(index), caption,
                       static_cast<int>(std::size(caption)), MF_BYPOSITION);
        shown.items.push_back(from_wide(caption));
        if (menu_choice_ && shown.items.back() == *menu_choice_) {
            chosen = index;
        }
    }
    last_menu_ = shown;
    if (!chosen) {
        EndMenu();
        return;
    }
    // The keyboard: down to the item, then Enter. The menu's loop reads the
    // keys from the queue.
    for (int step = 0; step <= *chosen; ++step) {
        PostMessageW(menu_window, WM_KEYDOWN, VK_DOWN, 1);
    }
    PostMessageW(menu_window, WM_KEYDOWN, VK_RETURN, 1);
}

LayerUnderTest layer_under_test() {
    return layer_driven_by<Win32Driver>("win32");
}

} // namespace zorvane::ui
