// The Win32 layer's controls: made from their definitions and laid out at
// their window's scale, painted (labels are drawn by the layer, most of them
// straight on their window), and what they show read and written.

#include "ui/win32/subclass.h"
#include "ui/win32/win32_hooks.h"
#include "ui/win32/win32_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include <windowsx.h>

namespace zorvane::ui::win32 {

namespace {

UINT text_format(const ControlDefinition& definition) {
    UINT format = DT_NOPREFIX;
    format |= definition.horizontal_align == HorizontalAlign::centre  ? DT_CENTER
              : definition.horizontal_align == HorizontalAlign::right ? DT_RIGHT
                                                                      : DT_LEFT;
    if (definition.word_wrap) {
        format |= DT_WORDBREAK;
    } else if (definition.vertical_align != VerticalAlign::top) {
        format |= DT_SINGLELINE |
                  (definition.vertical_align == VerticalAlign::centre ? DT_VCENTER : DT_BOTTOM);
    }
    return format;
}

// Whether a message edits an edit box: typing (but not the keys that select,
// copy or move the focus), Backspace, Delete, a paste or a cut.
bool edits(UINT message, WPARAM wparam) {
    switch (message) {
    case WM_CHAR:
        return wparam != 0x01 && wparam != 0x03 && wparam != '\t' && wparam != '\r' &&
               wparam != '\n' && wparam != VK_ESCAPE;
    case WM_KEYDOWN:
        // Delete, and Shift+Insert, which pastes.
        return wparam == VK_DELETE || (wparam == VK_INSERT && GetKeyState(VK_SHIFT) < 0);
    case WM_IME_CHAR:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
        return true;
    default:
        return false;
    }
}

// Whether everything the box shows is selected.
bool selects_all(HWND edit) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const auto length = static_cast<DWORD>(GetWindowTextLengthW(edit));
    return length > 0 && start == 0 && end == length;
}

// What a control shows as its text: the wide-character text of the window.
Text window_text(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    std::wstring wide(static_cast<std::size_t>(std::max(0, length)) + 1, L'\0');
    const int read = GetWindowTextW(hwnd, wide.data(), length + 1);
    wide.resize(static_cast<std::size_t>(std::max(0, read)));
    return from_wide(wide);
}

// The wide text of a label, as WM_GETTEXT gives it: at most size - 1
// characters and a terminating zero; the characters copied.
LRESULT copy_label_text(const Text& text, WPARAM size, LPARAM buffer) {
    if (size == 0 || buffer == 0) {
        return 0;
    }
    const std::wstring wide = to_wide(text);
    const std::size_t copied = std::min(wide.size(), static_cast<std::size_t>(size) - 1);
    auto* target = reinterpret_cast<wchar_t*>(buffer);
    std::copy_n(wide.data(), copied, target);
    target[copied] = L'\0';
    return static_cast<LRESULT>(copied);
}

} // namespace

std::unique_ptr<NativeControl> Win32Hooks::make_control(OpenWindow& window,
                                                        const OpenControl& control) {
    const ControlDefinition& definition = *control.definition;
    auto made = std::make_unique<Win32Control>();
    switch (definition.kind) {
    case ControlKind::label:
        // A label with mouse handlers of its own is a window, which takes its
        // mouse events; the others are drawn by their window, the mouse going
        // to it through them: a child window each would cost wine some dozen
        // round trips to its server at start-up, and the main window has
        // forty-odd labels.
        if (definition.on_double_clicked || definition.on_right_button) {
            made->hwnd =
                make_child(window, control, L"STATIC", SS_OWNERDRAW | SS_NOPREFIX | SS_NOTIFY, 0);
            subclass_window(made->hwnd, &Win32Hooks::label_procedure,
                            reinterpret_cast<DWORD_PTR>(this));
        }
        break;
    case ControlKind::edit_box:
        make_edit_box(window, control, *made);
        break;
    case ControlKind::button:
        made->hwnd = make_child(window, control, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0);
        break;
    case ControlKind::check_box:
        made->hwnd = make_child(window, control, L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0);
        SendMessageW(made->hwnd, BM_SETCHECK, definition.ticked ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    case ControlKind::timer:
        // A timer without a handler would only wake the program up.
        if (definition.interval_ms <= 0 || !definition.on_periodic) {
            return nullptr;
        }
        made->timer = start_timer(window, control);
        return made;
    case ControlKind::menu:
    case ControlKind::menu_item:
        return nullptr;
    }
    dress_control(window, control, *made);
    return made;
}

HWND Win32Hooks::make_child(OpenWindow& window, const OpenControl& control, const wchar_t* kind,
                            DWORD style, DWORD extended) {
    const RECT place = native(window).scale.to_device(control.rect);
    const auto id = static_cast<INT_PTR>(first_control_id + control.index);
    return CreateWindowExW(extended, kind, to_wide(control.definition->text).c_str(),
                           WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                           place.right - place.left, place.bottom - place.top, native(window).hwnd,
                           reinterpret_cast<HMENU>(id), instance_, nullptr);
}

void Win32Hooks::make_edit_box(OpenWindow& window, const OpenControl& control, Win32Control& made) {
    made.hwnd = make_child(window, control, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT,
                           WS_EX_CLIENTEDGE);
    const int limit = core::length_limit(control.definition->input_rule);
    // Without a limit of its own a box takes any length.
    SendMessageW(made.hwnd, EM_SETLIMITTEXT, limit > 0 ? static_cast<WPARAM>(limit) : 0x7FFFFFFE,
                 0);
    SendMessageW(made.hwnd, EM_SETMODIFY, FALSE, 0);
    subclass_window(made.hwnd, &Win32Hooks::edit_procedure, reinterpret_cast<DWORD_PTR>(this));
}

// Labels keep their font for their own painting; the others draw with it.
// Every control holds it, for whoever asks which font it shows.
void Win32Hooks::dress_control(const OpenWindow& window, const OpenControl& control,
                               Win32Control& made) {
    const ControlDefinition& definition = *control.definition;
    const Scale& scale = native(window).scale;
    made.font =
        fonts_.font(definition.kind == ControlKind::label ? definition.font : Font{}, scale);
    if (made.hwnd) {
        SendMessageW(made.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(made.font), FALSE);
    }
    if (definition.kind == ControlKind::label && definition.picture) {
        made.picture = pictures_.picture(definition.picture->asset, scale);
    }
    if (definition.kind == ControlKind::edit_box) {
        // The boxes were laid out for narrow margins: six digits fill a code
        // box 45 pixels wide.
        const int margin = scale.to_device(1);
        SendMessageW(made.hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                     MAKELPARAM(margin, margin));
    }
}

void Win32Hooks::lay_out_controls(OpenWindow& window) {
    const Scale& scale = native(window).scale;
    for (OpenControl* control : window.by_index) {
        Win32Control* made = native(*control);
        if (!made || made->timer) {
            continue;
        }
        if (made->hwnd) {
            const RECT place = scale.to_device(control->rect);
            SetWindowPos(made->hwnd, nullptr, place.left, place.top, place.right - place.left,
                         place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        dress_control(window, *control, *made);
    }
}

LRESULT Win32Hooks::edit_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                   DWORD_PTR data) {
    auto* hooks = reinterpret_cast<Win32Hooks*>(data);
    if (message == WM_CHAR) {
        const auto typed = static_cast<wchar_t>(wparam);
        const OpenControl* box = hooks->control_of(hwnd);
        // Control characters are editing keys (backspace, ^V, ...).
        const bool character = typed >= 0x20 && typed != 0x7F;
        if (character && box && box->definition->input_rule != core::InputRule::any &&
            !accepts_typed_character(box->definition->input_rule,
                                     from_wide(std::wstring_view(&typed, 1)))) {
            return 0;
        }
    }
    // A box that shows part of the program's text lets through the edit
    // that replaces all it shows; it is the user's once that changed it.
    if (edits(message, wparam)) {
        const OpenControl* box = hooks->control_of(hwnd);
        Win32Control* made = box ? native(*box) : nullptr;
        if (made && made->shows_part && selects_all(hwnd)) {
            SendMessageW(hwnd, EM_SETMODIFY, FALSE, 0);
            SendMessageW(hwnd, EM_SETREADONLY, FALSE, 0);
            const LRESULT result = call_previous(hwnd, message, wparam, lparam);
            if (SendMessageW(hwnd, EM_GETMODIFY, 0, 0)) {
                made->shows_part = false;
            } else if (made->shows_part) {
                SendMessageW(hwnd, EM_SETREADONLY, TRUE, 0);
            }
            return result;
        }
    }
    if (message == WM_KILLFOCUS) {
        const LRESULT result = call_previous(hwnd, message, wparam, lparam);
        OpenWindow* window = hooks->window_of(GetParent(hwnd));
        if (OpenControl* box = hooks->control_of(hwnd); box && window) {
            hooks->layer().edit_box_left(*window, *box);
        }
        return result;
    }
    return call_previous(hwnd, message, wparam, lparam);
}

// The window of a label with mouse handlers of its own: it takes the mouse,
// and reads its text out to whoever asks.
LRESULT Win32Hooks::label_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                    DWORD_PTR data) {
    auto* hooks = reinterpret_cast<Win32Hooks*>(data);
    HWND parent = GetParent(hwnd);
    OpenWindow* window = hooks->window_of(parent);
    const OpenControl* label = hooks->control_of(hwnd);
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    // A label's text is the layer's, which it reads out to whoever asks
    // (screen readers among them): storing it in the window at each change
    // would cost wine a round trip to its server.
    case WM_GETTEXTLENGTH:
        if (label) {
            return static_cast<LRESULT>(to_wide(label->label_text).size());
        }
        break;
    case WM_GETTEXT:
        if (label) {
            return copy_label_text(label->label_text, wparam, lparam);
        }
        break;
    case WM_LBUTTONDOWN:
        if (window && window->definition.drag_by_body) {
            POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            MapWindowPoints(hwnd, parent, &at, 1);
            hooks->begin_drag(*window, at);
            return 0;
        }
        break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        if (window && label) {
            hooks->layer().pointer_event(*window, label,
                                         message == WM_LBUTTONDBLCLK ? PointerEvent::double_clicked
                                                                     : PointerEvent::right_button);
            return 0;
        }
        break;
    default:
        break;
    }
    return call_previous(hwnd, message, wparam, lparam);
}

bool MemoryCanvas::make(HDC like, int width, int height) {
    release();
    dc_ = CreateCompatibleDC(like);
    bitmap_ = dc_ ? CreateCompatibleBitmap(like, width, height) : nullptr;
    if (!bitmap_) {
        release();
        return false;
    }
    previous_ = SelectObject(dc_, bitmap_);
    width_ = width;
    height_ = height;
    return true;
}

void MemoryCanvas::release() {
    font_.restore(dc_);
    if (dc_ && previous_) {
        SelectObject(dc_, previous_);
    }
    if (bitmap_) {
        DeleteObject(bitmap_);
    }
    if (dc_) {
        DeleteDC(dc_);
    }
    dc_ = nullptr;
    bitmap_ = nullptr;
    previous_ = nullptr;
    width_ = 0;
    height_ = 0;
}

HDC Win32Hooks::backdrop(const OpenWindow& window, HDC like) {
    Win32Window& made = native(window);
    RECT client{};
    GetClientRect(made.hwnd, &client);
    MemoryCanvas& canvas = made.backdrop;
    if (canvas.dc() && canvas.width() == client.right && canvas.height() == client.bottom) {
        return canvas.dc();
    }
    if (client.right <= 0 || client.bottom <= 0 ||
        !canvas.make(like, client.right, client.bottom)) {
        return nullptr;
    }
    HBRUSH brush = CreateSolidBrush(system_colour(window.definition.background));
    FillRect(canvas.dc(), &client, brush);
    DeleteObject(brush);
    if (made.background && window.definition.background_picture) {
        draw_picture(canvas.dc(), client, made.background,
                     window.definition.background_picture->fit);
    }
    return canvas.dc();
}

void Win32Hooks::paint_background(const OpenWindow& window, HDC dc) {
    if (HDC painted = backdrop(window, dc)) {
        const MemoryCanvas& canvas = native(window).backdrop;
        BitBlt(dc, 0, 0, canvas.width(), canvas.height(), painted, 0, 0, SRCCOPY);
    }
}

// Labels draw their picture and then their text transparently over the
// window's background, composed off screen so that a label changing every
// second never flickers.
void Win32Hooks::paint_label(const OpenWindow& window, const OpenControl& label, HDC target,
                             const RECT& area, POINT in_window) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const Win32Control* made = native(label);
    if (width <= 0 || height <= 0 || !made) {
        return;
    }
    HDC background = backdrop(window, target);
    const HFONT font = label_font(window, label, label.text_height);
    MemoryCanvas& buffer = native(window).label_buffers[font];
    if (!background || ((buffer.width() < width || buffer.height() < height) &&
                        !buffer.make(target, std::max(width, buffer.width()),
                                     std::max(height, buffer.height())))) {
        return;
    }
    HDC dc = buffer.dc();
    BitBlt(dc, 0, 0, width, height, background, in_window.x, in_window.y, SRCCOPY);
    const RECT local{0, 0, width, height};
    if (made->picture && label.definition->picture) {
        draw_picture(dc, local, made->picture, label.definition->picture->fit);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, system_colour(label.colour));
    buffer.select_font(font);
    std::wstring text = to_wide(label.label_text);
    RECT text_area = local;
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &text_area,
              text_format(*label.definition));
    BitBlt(target, area.left, area.top, width, height, dc, 0, 0, SRCCOPY);
}

void Win32Hooks::paint_window_labels(const OpenWindow& window, HDC dc, const RECT& area) {
    const Scale& scale = native(window).scale;
    for (const OpenControl* control : window.by_index) {
        if (!drawn_by_window(*control)) {
            continue;
        }
        const RECT place = scale.to_device(control->rect);
        RECT overlap{};
        if (IntersectRect(&overlap, &place, &area)) {
            paint_label(window, *control, dc, place, POINT{place.left, place.top});
        }
    }
}

void Win32Hooks::paint_label_item(const OpenWindow& window, const OpenControl& label,
                                  const DRAWITEMSTRUCT& item) {
    POINT in_window{item.rcItem.left, item.rcItem.top};
    MapWindowPoints(item.hwndItem, native(window).hwnd, &in_window, 1);
    paint_label(window, label, item.hDC, item.rcItem, in_window);
}

// A changed label of a shown window is drawn straight onto the screen once
// the message that changed it is handled, with the other labels changed
// meanwhile: a paint message of its own costs wine about ten round trips to
// its server, and some thirty labels change every second. A window hidden
// in the tray is painted whole when it shows again: its labels' changes
// meanwhile need no drawing of their own.
void Win32Hooks::label_changed(OpenWindow& window, const OpenControl& label) {
    Win32Window& made = native(window);
    const Win32Control* control = native(label);
    if (!control || !IsWindowVisible(control->hwnd ? control->hwnd : made.hwnd)) {
        return;
    }
    if (std::find(made.changed_labels.begin(), made.changed_labels.end(), &label) ==
        made.changed_labels.end()) {
        made.changed_labels.push_back(&label);
    }
    if (!labels_changed_) {
        labels_changed_ = true;
        labels_changed_at_ = GetTickCount64();
    }
}

// Timers of one period fall due together (the main window's eleven each
// second): the labels they change are drawn after the last of them, in one
// go, unless that would keep a change off the screen for longer than
// most_postponed_ms.
bool Win32Hooks::timer_falls_due(ULONGLONG now) const {
    for (const auto& [id, window] : layer().open_windows()) {
        for (const TimerGroup& group : native(*window).timer_groups) {
            // A round put off behind pending input goes on moments later.
            const ULONGLONG early =
                std::min<ULONGLONG>(most_postponed_ms / 2, group.interval_ms / 4);
            if (group.put_off != 0 || now - group.round_began + early >= group.interval_ms) {
                return true;
            }
        }
    }
    return false;
}

void Win32Hooks::draw_changed_labels() {
    if (!labels_changed_) {
        return;
    }
    const ULONGLONG now = GetTickCount64();
    if (now - labels_changed_at_ < most_postponed_ms && timer_falls_due(now)) {
        return;
    }
    labels_changed_ = false;
    for (const auto& [id, open] : layer().open_windows()) {
        Win32Window& made = native(*open);
        if (made.changed_labels.empty()) {
            continue;
        }
        std::vector<const OpenControl*> changed;
        changed.swap(made.changed_labels);
        // A hidden window is painted whole when it shows again. A minimised
        // one has nothing on screen to draw on: its labels are painted as it
        // comes back.
        if (!IsWindowVisible(made.hwnd)) {
            continue;
        }
        // The window's own DC for all its labels, the labels with windows of
        // their own too. Labels never overlap the controls beside them
        // (ui/label_space.h), so the DC, which the window's children do not
        // clip, stays inside each label's own rectangle.
        HDC dc = IsIconic(made.hwnd) ? nullptr : GetDCEx(made.hwnd, nullptr, DCX_CLIPSIBLINGS);
        for (const OpenControl* label : changed) {
            HWND hwnd = native(*label)->hwnd;
            const RECT area = made.scale.to_device(label->rect);
            if (!dc) {
                InvalidateRect(hwnd ? hwnd : made.hwnd, hwnd ? nullptr : &area, FALSE);
            } else if (!hwnd || IsWindowVisible(hwnd)) {
                paint_label(*open, *label, dc, area, POINT{area.left, area.top});
            }
        }
        if (dc) {
            ReleaseDC(made.hwnd, dc);
        }
    }
}

std::size_t Win32Hooks::drawn_label_count(HWND hwnd) const {
    const OpenWindow* window = window_of(hwnd);
    if (!window) {
        return 0;
    }
    return static_cast<std::size_t>(
        std::count_if(window->by_index.begin(), window->by_index.end(),
                      [](const OpenControl* control) { return drawn_by_window(*control); }));
}

// Screen readers read a label as it is drawn: its text, from GBK, where it
// is painted.
std::optional<DrawnLabel> Win32Hooks::drawn_label(HWND hwnd, std::size_t index) const {
    const OpenWindow* window = window_of(hwnd);
    if (!window) {
        return std::nullopt;
    }
    for (const OpenControl* control : window->by_index) {
        if (drawn_by_window(*control) && index-- == 0) {
            return DrawnLabel{to_wide(control->label_text),
                              native(*window).scale.to_device(control->rect)};
        }
    }
    return std::nullopt;
}

void Win32Hooks::show_caption(OpenWindow& window, OpenControl& control) {
    const Win32Control* made = native(control);
    if (!made) {
        return;
    }
    if (control.definition->kind != ControlKind::label) {
        SetWindowTextW(made->hwnd, to_wide(control.label_text).c_str());
        return;
    }
    label_changed(window, control);
    label_renamed(window, control);
}

// Screen readers hear of a label's new text as they would of a window's
// (when no client listens, the call costs about as much as IsWindowVisible).
void Win32Hooks::label_renamed(OpenWindow& window, const OpenControl& label) {
    if (HWND own = native(label)->hwnd) {
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, own, OBJID_WINDOW, CHILDID_SELF);
        return;
    }
    Win32Window& made = native(window);
    if (!made.accessible.asked()) {
        return;
    }
    const auto place = std::find(window.by_index.begin(), window.by_index.end(), &label);
    const auto index = std::count_if(window.by_index.begin(), place, [](const OpenControl* other) {
        return drawn_by_window(*other);
    });
    made.accessible.label_renamed(made.hwnd, static_cast<std::size_t>(index));
}

void Win32Hooks::show_colour(OpenWindow& window, OpenControl& control) {
    if (control.definition->kind == ControlKind::label) {
        label_changed(window, control);
    }
}

void Win32Hooks::show_edit_text(OpenControl& box, std::string_view text, bool whole) {
    Win32Control& made = *native(box);
    // An empty box, unedited, is left empty as it stands, as most boxes
    // stand when they are made: emptying it again costs a dozen trips to
    // wine's server for each of the main window's boxes.
    if (text.empty() && made.shows_part == !whole && GetWindowTextLengthW(made.hwnd) == 0 &&
        !SendMessageW(made.hwnd, EM_GETMODIFY, 0, 0)) {
        return;
    }
    made.shows_part = !whole;
    SetWindowTextW(made.hwnd, to_wide(text).c_str());
    SendMessageW(made.hwnd, EM_SETREADONLY, made.shows_part, 0);
    SendMessageW(made.hwnd, EM_SETMODIFY, FALSE, 0);
}

std::optional<Text> Win32Hooks::edited_text(const OpenControl& box) {
    HWND hwnd = native(box)->hwnd;
    if (!SendMessageW(hwnd, EM_GETMODIFY, 0, 0)) {
        return std::nullopt;
    }
    return window_text(hwnd);
}

bool Win32Hooks::box_ticked(const OpenControl& box) {
    return SendMessageW(native(box)->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32Hooks::tick_box(OpenControl& box, bool ticked) {
    SendMessageW(native(box)->hwnd, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32Hooks::place_control(OpenWindow& window, OpenControl& control) {
    const Win32Control* made = native(control);
    if (made && made->hwnd) {
        const RECT place = native(window).scale.to_device(control.rect);
        SetWindowPos(made->hwnd, nullptr, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (drawn_by_window(control)) {
        // Where it stood before is not known here: the window is painted anew.
        InvalidateRect(native(window).hwnd, nullptr, TRUE);
    }
}

HFONT Win32Hooks::label_font(const OpenWindow& window, const OpenControl& label, int height) {
    const Scale& scale = native(window).scale;
    HFONT own = fonts_.font(label.definition->font, scale);
    if (height <= 0 || height == scale.to_layout(FontCache::height_of(own))) {
        return own;
    }
    return fonts_.font(label.definition->font, scale, scale.to_device(height));
}

int Win32Hooks::font_height(const OpenWindow& window, const OpenControl& label) {
    const Scale& scale = native(window).scale;
    return scale.to_layout(FontCache::height_of(fonts_.font(label.definition->font, scale)));
}

int Win32Hooks::text_width(const OpenWindow& window, const OpenControl& label, const Text& text,
                           int height) {
    const std::wstring wide = to_wide(text);
    HDC dc = measuring_dc_.with_font(label_font(window, label, height));
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.data(), static_cast<int>(wide.size()), &size);
    // Rounded up, so that a text said to fit never loses its last pixel.
    const int dpi = native(window).scale.dpi();
    return (size.cx * layout_dpi + dpi - 1) / dpi;
}

} // namespace zorvane::ui::win32
