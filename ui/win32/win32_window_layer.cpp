#include "ui/win32/win32_window_layer.h"

#include "core/fatal_stop.h"
#include "ui/handler_gate.h"
#include "ui/open_windows.h"
#include "ui/win32/pictures.h"
#include "ui/win32/win32_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <shellapi.h>
#include <windows.h>
#include <windowsx.h>

namespace zorvane::ui {

namespace {

using win32::from_wide;
using win32::to_wide;

// Messages the layer posts to itself.
constexpr UINT message_release = WM_APP + 1;  // held events, to the anchor
constexpr UINT message_moved = WM_APP + 2;    // wParam: serial
constexpr UINT message_tray = WM_APP + 3;     // the tray entry's mouse actions
constexpr UINT message_selected = WM_APP + 4; // wParam: serial, lParam: control index
constexpr UINT message_discard = WM_APP + 5;  // wParam: serial
constexpr UINT message_close = WM_APP + 6;    // wParam: serial

// Releases the held ticks from the anchor: a timer message, so that they
// wait, like every tick, for the input and painting that are pending.
constexpr UINT_PTR release_ticks_timer = 1;

constexpr UINT tray_entry_id = 100;
// Retries a tray entry the shell was not ready for; below the control ids.
constexpr UINT_PTR tray_retry_timer = 1;
constexpr UINT tray_retry_ms = 1000;
// Control ids start above the dialog manager's IDOK and IDCANCEL.
constexpr int first_control_id = 100;

constexpr wchar_t window_class[] = L"ZorvaneWindow";
constexpr wchar_t anchor_class[] = L"ZorvaneAnchor";

// Subclassing a control as comctl32's SetWindowSubclass does, without
// comctl32, which would cost the program a megabyte of memory under wine for
// this alone: the procedure sees each message first and hands on what it
// does not keep with call_previous. It is undone when the control goes.
using SubclassProcedure = LRESULT (*)(HWND, UINT, WPARAM, LPARAM, DWORD_PTR data);

struct Subclass {
    SubclassProcedure procedure;
    DWORD_PTR data;
    WNDPROC previous;
};

constexpr wchar_t subclass_property[] = L"ZorvaneSubclass";

Subclass* subclass_of(HWND hwnd) {
    return static_cast<Subclass*>(GetPropW(hwnd, subclass_property));
}

LRESULT call_previous(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    const Subclass* subclass = subclass_of(hwnd);
    return subclass ? CallWindowProcW(subclass->previous, hwnd, message, wparam, lparam)
                    : DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK subclassed_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Subclass* subclass = subclass_of(hwnd);
    if (!subclass) {
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    if (message == WM_NCDESTROY) {
        const WNDPROC previous = subclass->previous;
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropW(hwnd, subclass_property);
        delete subclass;
        return CallWindowProcW(previous, hwnd, message, wparam, lparam);
    }
    return subclass->procedure(hwnd, message, wparam, lparam, subclass->data);
}

void subclass_window(HWND hwnd, SubclassProcedure procedure, DWORD_PTR data) {
    if (!hwnd || subclass_of(hwnd)) {
        return;
    }
    auto* subclass = new Subclass{procedure, data, nullptr};
    if (!SetPropW(hwnd, subclass_property, subclass)) {
        delete subclass;
        return;
    }
    subclass->previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&subclassed_procedure)));
}

COLORREF system_colour(Colour colour) {
    return colour == button_face ? GetSysColor(COLOR_BTNFACE) : static_cast<COLORREF>(colour);
}

MessageAnswer answer_of(int chosen) {
    // IDOK 1 ... IDNO 7 become OK 0 ... No 6; a box that could not be shown
    // counts as OK, the one button every box has.
    return chosen >= IDOK && chosen <= IDNO ? static_cast<MessageAnswer>(chosen - 1)
                                            : MessageAnswer::ok;
}

bool fixed_size(Border border) {
    return border != Border::resizable && border != Border::resizable_tool &&
           border != Border::resizable_sunken;
}

std::pair<DWORD, DWORD> styles_of(const WindowDefinition& definition) {
    DWORD style = WS_CLIPCHILDREN;
    DWORD extended = 0;
    if (definition.border == Border::none) {
        style |= WS_POPUP;
    } else {
        const bool caption = !definition.title.empty() || definition.system_menu;
        style |= caption ? WS_OVERLAPPED | WS_CAPTION : WS_POPUP | WS_BORDER;
        if (definition.system_menu) {
            style |= WS_SYSMENU;
            if (definition.minimise_box) {
                style |= WS_MINIMIZEBOX;
            }
            if (definition.maximise_box) {
                style |= WS_MAXIMIZEBOX;
            }
        }
        if (!fixed_size(definition.border)) {
            style |= WS_THICKFRAME;
        }
        if (definition.border == Border::fixed_tool ||
            definition.border == Border::resizable_tool) {
            extended |= WS_EX_TOOLWINDOW;
        }
        if (definition.border == Border::fixed_sunken ||
            definition.border == Border::resizable_sunken) {
            extended |= WS_EX_CLIENTEDGE;
        }
    }
    if (!definition.in_taskbar && definition.border == Border::none) {
        extended |= WS_EX_TOOLWINDOW;
    }
    if (definition.always_on_top) {
        extended |= WS_EX_TOPMOST;
    }
    return {style, extended};
}

// Whether a font family is installed for the character set.
bool face_installed(const std::wstring& face, BYTE charset) {
    LOGFONTW wanted{};
    wanted.lfCharSet = charset;
    face.copy(wanted.lfFaceName, LF_FACESIZE - 1);
    HDC screen = GetDC(nullptr);
    bool found = false;
    EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found_flag) -> int {
            *reinterpret_cast<bool*>(found_flag) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// How wide the ten digits are, side by side, in a font.
int digits_width(HFONT font) {
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, font);
    SIZE size{};
    GetTextExtentPoint32W(screen, L"0123456789", 10, &size);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return size.cx;
}

// Message boxes are the system's, dressed as a Chinese Windows shows them:
// the GUI font with the GB2312 character set (a system of another display
// language would draw the Chinese text as boxes), the buttons' Chinese
// captions, and Esc and the close button doing nothing where the box has no
// button for them, as on a Yes/No question.
class MessageBoxDress {
public:
    MessageBoxDress(MessageFlags flags, HFONT font)
        : flags_(flags)
        , font_(font)
        , previous_(current) {
        current = this;
        hook_ = SetWindowsHookExW(WH_CBT, &MessageBoxDress::hook, nullptr, GetCurrentThreadId());
    }
    ~MessageBoxDress() {
        if (hook_) {
            UnhookWindowsHookEx(hook_);
        }
        current = previous_;
    }
    MessageBoxDress(const MessageBoxDress&) = delete;
    MessageBoxDress& operator=(const MessageBoxDress&) = delete;

private:
    static constexpr wchar_t dressed[] = L"ZorvaneDressed";

    static LRESULT CALLBACK hook(int code, WPARAM wparam, LPARAM lparam) {
        if (code == HCBT_ACTIVATE && current) {
            auto* box = reinterpret_cast<HWND>(wparam);
            wchar_t kind[16] = {};
            GetClassNameW(box, kind, static_cast<int>(std::size(kind)));
            if (std::wstring_view(kind) == L"#32770" && !GetPropW(box, dressed)) {
                SetPropW(box, dressed, reinterpret_cast<HANDLE>(1));
                current->dress(box);
            }
        }
        return CallNextHookEx(nullptr, code, wparam, lparam);
    }

    void dress(HWND box) {
        EnumChildWindows(
            box,
            [](HWND child, LPARAM font) -> BOOL {
                SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(font_));
        for (const MessageButton& button : message_buttons(flags_)) {
            // The dialog ids are IDOK 1 ... IDNO 7, one above the answers.
            HWND control = GetDlgItem(box, static_cast<int>(button.answer) + 1);
            if (!control) {
                continue;
            }
            std::wstring caption = to_wide(button.caption);
            // "是(Y)" becomes "是(&Y)": the key chooses the button.
            if (button.accelerator != '\0') {
                const std::wstring marker = {L'(', static_cast<wchar_t>(button.accelerator)};
                if (const std::size_t at = caption.find(marker); at != std::wstring::npos) {
                    caption.insert(at + 1, 1, L'&');
                }
            }
            SetWindowTextW(control, caption.c_str());
        }
        subclass_window(box, &MessageBoxDress::escape, static_cast<DWORD_PTR>(flags_));
    }

    // Esc and the close button send IDCANCEL; they answer what the box's
    // group says, and nothing on a box without such a button.
    static LRESULT escape(HWND box, UINT message, WPARAM wparam, LPARAM lparam, DWORD_PTR flags) {
        const std::optional<MessageAnswer> answer =
            message_buttons(static_cast<MessageFlags>(flags)).escape;
        const bool cancel = (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) ||
                            (message == WM_SYSCOMMAND && (wparam & 0xFFF0) == SC_CLOSE);
        if (cancel && !answer) {
            return 0;
        }
        if (cancel && *answer != MessageAnswer::cancel) {
            return call_previous(box, WM_COMMAND, static_cast<WPARAM>(*answer) + 1, 0);
        }
        return call_previous(box, message, wparam, lparam);
    }

    static inline MessageBoxDress* current = nullptr;
    MessageFlags flags_;
    HFONT font_;
    MessageBoxDress* previous_;
    HHOOK hook_ = nullptr;
};

} // namespace

class Win32WindowLayer::Impl {
public:
    struct OpenControl {
        const ControlDefinition* definition = nullptr;
        int index = 0;
        HWND hwnd = nullptr;
        bool timer = false;
        Text label_text;
        Colour colour = black;
        // What the program last wrote into an edit box, handed back while the
        // user has not changed the box: the control itself cannot hold every
        // byte sequence.
        Text assigned;
        ULONGLONG last_tick = 0; // when the timer last ticked
        HFONT font = nullptr;    // owned by the layer's font cache
        HBITMAP picture = nullptr;
    };

    struct OpenWindow {
        WindowDefinition definition;
        Text title;
        std::uint64_t serial = 0;
        HWND hwnd = nullptr;
        std::map<Text, OpenControl> controls;
        std::vector<Text> names; // by control index
        HBITMAP background = nullptr;
        HBRUSH background_brush = nullptr; // owned
        // The window has a tray entry; the shell has shown it. They differ
        // while the shell is not up yet (at log-on) or has just restarted.
        bool tray = false;
        bool tray_shown = false;
        HICON tray_icon = nullptr; // owned
        Text tip;
        POINT reported_place{};
        bool reported_minimised = false;
        bool dragging = false;
        POINT drag_offset{};
        bool discard_pending = false;
        bool destroying = false;

        ~OpenWindow() {
            if (tray_icon) {
                DestroyIcon(tray_icon);
            }
            if (background_brush) {
                DeleteObject(background_brush);
            }
        }
    };

    HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND anchor = nullptr; // hidden: owner of windows kept off the taskbar
    UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    std::map<WindowId, WindowDefinition> definitions;
    OpenWindowMap<OpenWindow> windows;
    std::uint64_t next_serial = 1;
    bool running = false;
    std::map<std::string, HBITMAP> pictures;
    std::map<std::tuple<Text, int, int, int>, HFONT> fonts;

    HandlerGate gate{[this] { PostMessageW(anchor, message_release, 0, 0); }};

    Impl() {
        WNDCLASSEXW windows_class{};
        windows_class.cbSize = sizeof(windows_class);
        windows_class.style = CS_DBLCLKS;
        windows_class.lpfnWndProc = &Impl::window_procedure;
        windows_class.hInstance = instance;
        windows_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // The program's icon is resource 1 of the executable, when it has one.
        windows_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
        windows_class.lpszClassName = window_class;
        RegisterClassExW(&windows_class);

        WNDCLASSEXW anchor_windows_class{};
        anchor_windows_class.cbSize = sizeof(anchor_windows_class);
        anchor_windows_class.lpfnWndProc = &Impl::anchor_procedure;
        anchor_windows_class.hInstance = instance;
        anchor_windows_class.lpszClassName = anchor_class;
        RegisterClassExW(&anchor_windows_class);
        // A top-level window, so that the shell's TaskbarCreated broadcast
        // reaches it too.
        anchor = CreateWindowExW(0, anchor_class, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 instance, this);
    }

    ~Impl() {
        for (auto& [id, window] : windows) {
            remove_tray(*window);
            DestroyWindow(window->hwnd);
        }
        windows.clear();
        if (anchor) {
            DestroyWindow(anchor);
        }
        for (auto& [key, font] : fonts) {
            DeleteObject(font);
        }
        for (auto& [name, picture] : pictures) {
            if (picture) {
                DeleteObject(picture);
            }
        }
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    OpenWindow* find(const WindowId& id) const { return find_open_window(windows, id); }
    OpenWindow* find(const WindowId& id, std::uint64_t serial) const {
        return find_open_window(windows, id, serial);
    }
    OpenWindow* find(HWND hwnd) {
        for (auto& [id, window] : windows) {
            if (window->hwnd == hwnd) {
                return window.get();
            }
        }
        return nullptr;
    }
    OpenControl* control(const ControlRef& ref) const { return find_open_control(windows, ref); }
    OpenControl* control_by_index(OpenWindow& window, std::size_t index) {
        if (index >= window.names.size()) {
            return nullptr;
        }
        const auto it = window.controls.find(window.names[index]);
        return it == window.controls.end() ? nullptr : &it->second;
    }
    OpenControl* control_by_id(OpenWindow& window, int id) {
        return id < first_control_id
                   ? nullptr
                   : control_by_index(window, static_cast<std::size_t>(id - first_control_id));
    }

    void deliver(const void* merge_key, std::function<void()> call) {
        gate.deliver(merge_key, std::move(call));
    }

    // Handlers are looked up when the event is delivered: the window may have
    // gone, or been created anew, since the event arose.
    void fire_window(const WindowId& id, std::uint64_t serial, Handler WindowDefinition::*slot) {
        deliver(nullptr, window_handler_call(windows, id, serial, slot));
    }

    void fire_control(const WindowId& id, std::uint64_t serial, const Text& name,
                      Handler ControlDefinition::*slot, const void* merge_key = nullptr) {
        deliver(merge_key, control_handler_call(windows, id, serial, name, slot));
    }

    void fire_tray(const WindowId& id, std::uint64_t serial, TrayEvent code) {
        deliver(nullptr, [this, id, serial, code] {
            OpenWindow* window = find(id, serial);
            if (!window) {
                return;
            }
            const auto handler = window->definition.on_tray_event;
            if (handler) {
                handler(code);
            }
        });
    }

    HBITMAP picture(const std::string& asset) {
        const auto it = pictures.find(asset);
        if (it != pictures.end()) {
            return it->second;
        }
        HBITMAP decoded = win32::bitmap_from_file_bytes(win32::asset_bytes(asset));
        pictures[asset] = decoded;
        return decoded;
    }

    // The windows were laid out for a 12-pixel default GUI font, SimSun's on
    // a Chinese Windows. Fonts are made with the GB2312 character set unless
    // another is named, so that Chinese shows on a system of any display
    // language; a face the system lacks gives way to one of the same style
    // that has the glyphs.
    HFONT font(const Font& wanted) {
        const bool system_default = wanted.face.empty() && wanted.height == 0;
        const int height = wanted.height > 0 ? wanted.height : 12;
        const int charset = wanted.charset == default_charset ? gb2312_charset : wanted.charset;
        const int weight = system_default ? FW_NORMAL : std::clamp(wanted.weight, 1, 1000);
        const auto key = std::make_tuple(wanted.face, height, weight, charset);
        if (const auto it = fonts.find(key); it != fonts.end()) {
            return it->second;
        }
        std::wstring face = system_default ? L"SimSun" : to_wide(wanted.face);
        bool stand_in = false;
        if (!face.empty() && !face_installed(face, static_cast<BYTE>(charset))) {
            stand_in = true;
            for (const wchar_t* substitute : {L"SimHei", L"Microsoft YaHei", L"WenQuanYi Zen Hei",
                                              L"WenQuanYi Micro Hei", L"Noto Sans CJK SC"}) {
                if (face_installed(substitute, static_cast<BYTE>(charset))) {
                    face = substitute;
                    break;
                }
            }
        }
        // SimSun's digits are half as wide as its characters are high: six
        // of them fill a code box 45 pixels wide. A stand-in for it whose
        // digits are wider (WenQuanYi Micro Hei's are 7 pixels at 12, where
        // a code box shows five of six) is taken a pixel smaller, down to
        // three quarters, until its digits fit where SimSun's do.
        HFONT made = nullptr;
        for (int size = height;; --size) {
            made = CreateFontW(-size, 0, 0, 0, weight, FALSE, FALSE, FALSE,
                               static_cast<DWORD>(charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
            if (!made || !system_default || !stand_in || size <= height * 3 / 4 ||
                digits_width(made) <= 10 * (height / 2)) {
                break;
            }
            DeleteObject(made);
        }
        if (!made) {
            made = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        }
        fonts[key] = made;
        return made;
    }

    // The window's background as it lies under a child at offset.
    void paint_background(OpenWindow& window, HDC dc, POINT offset) {
        RECT client{};
        GetClientRect(window.hwnd, &client);
        POINT previous{};
        SetViewportOrgEx(dc, -offset.x, -offset.y, &previous);
        HBRUSH brush = CreateSolidBrush(system_colour(window.definition.background));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        if (window.background && window.definition.background_picture) {
            win32::draw_picture(dc, client, window.background,
                                window.definition.background_picture->fit);
        }
        SetViewportOrgEx(dc, previous.x, previous.y, nullptr);
    }

    // Labels draw their picture and then their text transparently over the
    // window's background, into a buffer so that a label changing every
    // second never flickers.
    void paint_label(OpenWindow& window, OpenControl& open, HDC target, const RECT& area) {
        const int width = area.right - area.left;
        const int height = area.bottom - area.top;
        if (width <= 0 || height <= 0) {
            return;
        }
        HDC dc = CreateCompatibleDC(target);
        HBITMAP buffer = CreateCompatibleBitmap(target, width, height);
        HGDIOBJ previous_bitmap = SelectObject(dc, buffer);
        POINT offset{0, 0};
        MapWindowPoints(open.hwnd, window.hwnd, &offset, 1);
        paint_background(window, dc, offset);
        const RECT local{0, 0, width, height};
        if (open.picture && open.definition->picture) {
            win32::draw_picture(dc, local, open.picture, open.definition->picture->fit);
        }
        const ControlDefinition& definition = *open.definition;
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
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, system_colour(open.colour));
        HGDIOBJ previous_font = SelectObject(dc, open.font);
        std::wstring text = to_wide(open.label_text);
        RECT text_area = local;
        DrawTextW(dc, text.data(), static_cast<int>(text.size()), &text_area, format);
        SelectObject(dc, previous_font);
        BitBlt(target, area.left, area.top, width, height, dc, 0, 0, SRCCOPY);
        SelectObject(dc, previous_bitmap);
        DeleteObject(buffer);
        DeleteDC(dc);
    }

    // Edit boxes.
    Text edit_text(const OpenControl& open) const {
        if (!SendMessageW(open.hwnd, EM_GETMODIFY, 0, 0)) {
            return open.assigned;
        }
        const int length = GetWindowTextLengthW(open.hwnd);
        std::wstring wide(static_cast<std::size_t>(std::max(0, length)) + 1, L'\0');
        const int read = GetWindowTextW(open.hwnd, wide.data(), length + 1);
        wide.resize(static_cast<std::size_t>(std::max(0, read)));
        return from_wide(wide);
    }

    void set_edit_text(OpenControl& open, const Text& text) {
        open.assigned = text;
        SetWindowTextW(open.hwnd, to_wide(text).c_str());
        SendMessageW(open.hwnd, EM_SETMODIFY, FALSE, 0);
    }

    void apply_normal_form(OpenControl& open) {
        const core::InputRule rule = open.definition->input_rule;
        if (rule == core::InputRule::any) {
            return;
        }
        const Text shown = edit_text(open);
        const Text normal = core::normal_form(rule, shown);
        if (normal != shown) {
            set_edit_text(open, normal);
        }
    }

    // Whether a typed character passes the box's rule.
    static bool accepts(core::InputRule rule, wchar_t typed) {
        if (rule == core::InputRule::any) {
            return true;
        }
        const Text bytes = from_wide(std::wstring_view(&typed, 1));
        return !bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [rule](char byte) {
            return core::accepts_typed(rule, byte);
        });
    }

    static LRESULT edit_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                  DWORD_PTR data) {
        auto* impl = reinterpret_cast<Impl*>(data);
        switch (message) {
        case WM_CHAR: {
            const auto typed = static_cast<wchar_t>(wparam);
            // Control characters are editing keys (backspace, ^V, ...).
            if (typed >= 0x20 && typed != 0x7F) {
                if (OpenControl* open = impl->control_of(hwnd);
                    open && !accepts(open->definition->input_rule, typed)) {
                    return 0;
                }
            }
            break;
        }
        case WM_KILLFOCUS: {
            const LRESULT result = call_previous(hwnd, message, wparam, lparam);
            OpenWindow* window = impl->find(GetParent(hwnd));
            if (OpenControl* open = impl->control_of(hwnd); open && window && !window->destroying) {
                impl->apply_normal_form(*open);
            }
            return result;
        }
        default:
            break;
        }
        return call_previous(hwnd, message, wparam, lparam);
    }

    // Labels with handlers of their own take the mouse; the others let it
    // through to the window, as a static control without SS_NOTIFY does.
    static LRESULT label_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                   DWORD_PTR data) {
        auto* impl = reinterpret_cast<Impl*>(data);
        HWND parent = GetParent(hwnd);
        OpenWindow* window = impl->find(parent);
        OpenControl* open = impl->control_of(hwnd);
        switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_LBUTTONDOWN:
            if (window && window->definition.drag_by_body) {
                POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
                MapWindowPoints(hwnd, parent, &at, 1);
                impl->begin_drag(*window, at);
                return 0;
            }
            break;
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            if (window && open) {
                const bool double_click = message == WM_LBUTTONDBLCLK;
                Handler ControlDefinition::*slot = double_click
                                                       ? &ControlDefinition::on_double_clicked
                                                       : &ControlDefinition::on_right_button;
                if (open->definition->*slot) {
                    impl->fire_control(window->definition.id, window->serial,
                                       open->definition->name, slot);
                } else {
                    impl->fire_window(window->definition.id, window->serial,
                                      double_click ? &WindowDefinition::on_double_clicked
                                                   : &WindowDefinition::on_right_button);
                }
                return 0;
            }
            break;
        default:
            break;
        }
        return call_previous(hwnd, message, wparam, lparam);
    }

    OpenControl* control_of(HWND hwnd) {
        OpenWindow* window = find(GetParent(hwnd));
        if (!window) {
            return nullptr;
        }
        return control_by_id(*window, GetDlgCtrlID(hwnd));
    }

    // Moving by the body: a left press anywhere on the window or one of its
    // labels grabs it, as if its caption had been grabbed.
    void begin_drag(OpenWindow& window, POINT client_point) {
        window.dragging = true;
        RECT outer{};
        GetWindowRect(window.hwnd, &outer);
        POINT screen = client_point;
        ClientToScreen(window.hwnd, &screen);
        window.drag_offset = {screen.x - outer.left, screen.y - outer.top};
        SetCapture(window.hwnd);
    }

    void continue_drag(OpenWindow& window, bool button_down) {
        if (!window.dragging) {
            return;
        }
        if (!button_down) {
            window.dragging = false;
            ReleaseCapture();
            return;
        }
        POINT cursor{};
        GetCursorPos(&cursor);
        RECT outer{};
        GetWindowRect(window.hwnd, &outer);
        const POINT target{cursor.x - window.drag_offset.x, cursor.y - window.drag_offset.y};
        if (target.x != outer.left || target.y != outer.top) {
            SetWindowPos(window.hwnd, nullptr, target.x, target.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }

    void build_controls(OpenWindow& window) {
        HFONT gui_font = font(Font{});
        for (std::size_t index = 0; index < window.definition.controls.size(); ++index) {
            const ControlDefinition& definition = window.definition.controls[index];
            OpenControl& open = window.controls[definition.name];
            window.names.push_back(definition.name);
            open.definition = &definition;
            open.index = static_cast<int>(index);
            open.label_text = definition.text;
            open.colour = definition.text_colour;
            open.font = gui_font;
            const int id = first_control_id + static_cast<int>(index);
            const std::wstring text = to_wide(definition.text);
            auto child = [&](const wchar_t* kind, DWORD style, DWORD extended) {
                return CreateWindowExW(
                    extended, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, definition.left,
                    definition.top, definition.width, definition.height, window.hwnd,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
            };
            switch (definition.kind) {
            case ControlKind::label: {
                const bool own_mouse = definition.on_double_clicked || definition.on_right_button;
                open.hwnd =
                    child(L"STATIC", SS_OWNERDRAW | SS_NOPREFIX | (own_mouse ? SS_NOTIFY : 0), 0);
                open.font = font(definition.font);
                if (definition.picture) {
                    open.picture = picture(definition.picture->asset);
                }
                subclass_window(open.hwnd, &Impl::label_procedure,
                                reinterpret_cast<DWORD_PTR>(this));
                break;
            }
            case ControlKind::edit_box: {
                open.hwnd = child(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE);
                const int limit = core::length_limit(definition.input_rule);
                // Without a limit of its own a box takes any length.
                SendMessageW(open.hwnd, EM_SETLIMITTEXT,
                             limit > 0 ? static_cast<WPARAM>(limit) : 0x7FFFFFFE, 0);
                open.assigned = definition.text;
                SendMessageW(open.hwnd, EM_SETMODIFY, FALSE, 0);
                // The boxes were laid out for narrow margins: six digits fill
                // a code box 45 pixels wide.
                SendMessageW(open.hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                             MAKELPARAM(1, 1));
                subclass_window(open.hwnd, &Impl::edit_procedure,
                                reinterpret_cast<DWORD_PTR>(this));
                break;
            }
            case ControlKind::button:
                open.hwnd = child(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0);
                break;
            case ControlKind::check_box:
                open.hwnd = child(L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0);
                SendMessageW(open.hwnd, BM_SETCHECK,
                             definition.ticked ? BST_CHECKED : BST_UNCHECKED, 0);
                break;
            case ControlKind::timer:
                // A timer without a handler would only wake the program up.
                if (definition.interval_ms > 0 && definition.on_periodic) {
                    open.timer = SetTimer(window.hwnd, static_cast<UINT_PTR>(id),
                                          static_cast<UINT>(definition.interval_ms), nullptr) != 0;
                    open.last_tick = GetTickCount64();
                }
                break;
            case ControlKind::menu:
            case ControlKind::menu_item:
                break;
            }
            if (open.hwnd && definition.kind != ControlKind::label) {
                SendMessageW(open.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(open.font), FALSE);
            }
        }
    }

    void shape(OpenWindow& window) {
        if (window.definition.shape != Shape::ellipse) {
            return;
        }
        RECT outer{};
        GetWindowRect(window.hwnd, &outer);
        // The region is inscribed in the outer rectangle; the system owns it
        // once set.
        HRGN region =
            CreateEllipticRgn(0, 0, outer.right - outer.left + 1, outer.bottom - outer.top + 1);
        if (region && !SetWindowRgn(window.hwnd, region, TRUE)) {
            DeleteObject(region);
        }
    }

    static POINT centred(int width, int height) {
        return {(GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                (GetSystemMetrics(SM_CYSCREEN) - height) / 2};
    }

    bool create(const WindowId& id) {
        const auto found = definitions.find(id);
        if (found == definitions.end()) {
            return false;
        }
        auto made = std::make_unique<OpenWindow>();
        made->definition = found->second;
        made->serial = next_serial++;
        made->title = made->definition.title;
        const WindowDefinition& definition = made->definition;
        const auto [style, extended] = styles_of(definition);
        POINT place{definition.left, definition.top};
        if (definition.centred_at_creation) {
            place = centred(definition.width, definition.height);
        }
        HWND owner = definition.in_taskbar ? nullptr : anchor;
        HWND hwnd = CreateWindowExW(extended, window_class, to_wide(definition.title).c_str(),
                                    style, place.x, place.y, definition.width, definition.height,
                                    owner, nullptr, instance, this);
        if (!hwnd) {
            return false;
        }
        made->hwnd = hwnd;
        if (definition.background != button_face) {
            made->background_brush = CreateSolidBrush(system_colour(definition.background));
        }
        if (definition.background_picture) {
            made->background = picture(definition.background_picture->asset);
        }
        const std::uint64_t serial = made->serial;
        OpenWindow& window = *made;
        windows[id] = std::move(made);
        build_controls(window);
        shape(window);

        announce_new_window(windows, id, serial, note_place, [](OpenWindow& shown) {
            ShowWindow(shown.hwnd, SW_SHOW);
            UpdateWindow(shown.hwnd);
        });
        return true;
    }

    void destroy(const WindowId& id) {
        OpenWindow* window = begin_destroying(windows, id);
        if (!window) {
            return;
        }
        remove_tray(*window);
        for (auto& [name, open] : window->controls) {
            if (open.timer) {
                KillTimer(window->hwnd, static_cast<UINT_PTR>(first_control_id + open.index));
            }
        }
        // Out of the table first: the messages destruction sends find nothing.
        std::unique_ptr<OpenWindow> gone = std::move(windows[id]);
        windows.erase(id);
        DestroyWindow(gone->hwnd);
        if (windows.empty() && running) {
            PostQuitMessage(0);
        }
    }

    void request_destroy(const WindowId& id, std::uint64_t serial) {
        deliver(nullptr, [this, id, serial] {
            if (find(id, serial)) {
                destroy(id);
            }
        });
    }

    // Keeps where the window stands and whether it is minimised, as the moved
    // event reports them; true when either changed.
    static bool note_place(OpenWindow& window) {
        RECT outer{};
        GetWindowRect(window.hwnd, &outer);
        const POINT place{outer.left, outer.top};
        const bool minimised = IsIconic(window.hwnd) != FALSE;
        const bool changed = place.x != window.reported_place.x ||
                             place.y != window.reported_place.y ||
                             minimised != window.reported_minimised;
        window.reported_place = place;
        window.reported_minimised = minimised;
        return changed;
    }

    void report_move(OpenWindow& window) {
        if (!window.destroying && note_place(window)) {
            fire_window(window.definition.id, window.serial, &WindowDefinition::on_moved);
        }
    }

    // The tray entry.
    bool notify(OpenWindow& window, DWORD action) {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof(data);
        data.hWnd = window.hwnd;
        data.uID = tray_entry_id;
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.uCallbackMessage = message_tray;
        data.hIcon = window.tray_icon;
        win32::to_wide_into(shown_tray_tip(window.tip), data.szTip, std::size(data.szTip));
        return Shell_NotifyIconW(action, &data) != FALSE;
    }

    void remove_tray(OpenWindow& window) {
        if (!window.tray) {
            return;
        }
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof(data);
        data.hWnd = window.hwnd;
        data.uID = tray_entry_id;
        if (window.tray_shown) {
            Shell_NotifyIconW(NIM_DELETE, &data);
        }
        KillTimer(window.hwnd, tray_retry_timer);
        window.tray = false;
        window.tray_shown = false;
        if (window.tray_icon) {
            DestroyIcon(window.tray_icon);
            window.tray_icon = nullptr;
        }
    }

    // Shows the window's entry: modified in place when the shell has it,
    // else added, and added again every second until the shell takes it.
    void show_tray(OpenWindow& window) {
        if (window.tray_shown && notify(window, NIM_MODIFY)) {
            return;
        }
        window.tray_shown = notify(window, NIM_ADD);
        if (window.tray_shown) {
            KillTimer(window.hwnd, tray_retry_timer);
        } else {
            SetTimer(window.hwnd, tray_retry_timer, tray_retry_ms, nullptr);
        }
    }

    void tray_message(OpenWindow& window, LPARAM lparam) {
        switch (LOWORD(lparam)) {
        case WM_LBUTTONUP:
            fire_tray(window.definition.id, window.serial, TrayEvent::released);
            break;
        case WM_LBUTTONDBLCLK:
            fire_tray(window.definition.id, window.serial, TrayEvent::double_clicked);
            break;
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU:
            fire_tray(window.definition.id, window.serial, TrayEvent::context_menu);
            break;
        default:
            break;
        }
    }

    LRESULT handle(OpenWindow& window, UINT message, WPARAM wparam, LPARAM lparam) {
        HWND hwnd = window.hwnd;
        const WindowId& id = window.definition.id;
        const std::uint64_t serial = window.serial;
        switch (message) {
        case WM_ERASEBKGND:
            paint_background(window, reinterpret_cast<HDC>(wparam), POINT{0, 0});
            return 1;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            // Check boxes stand on the window's background.
            auto* dc = reinterpret_cast<HDC>(wparam);
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(window.background_brush
                                                 ? window.background_brush
                                                 : GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
            if (item->CtlType == ODT_STATIC) {
                if (OpenControl* open = control_by_id(window, static_cast<int>(item->CtlID))) {
                    paint_label(window, *open, item->hDC, item->rcItem);
                }
                return TRUE;
            }
            break;
        }
        case WM_COMMAND:
            if (HIWORD(wparam) == BN_CLICKED && lparam != 0) {
                if (OpenControl* open = control_by_id(window, LOWORD(wparam));
                    open && (open->definition->kind == ControlKind::button ||
                             open->definition->kind == ControlKind::check_box)) {
                    fire_control(id, serial, open->definition->name,
                                 &ControlDefinition::on_clicked);
                }
                return 0;
            }
            break;
        case WM_TIMER:
            if (wparam == tray_retry_timer) {
                if (window.tray && !window.tray_shown) {
                    show_tray(window);
                } else {
                    KillTimer(hwnd, tray_retry_timer);
                }
                return 0;
            }
            if (OpenControl* open = control_by_id(window, static_cast<int>(wparam));
                open && open->timer) {
                // A timer keeps its phase: after a tick that came late because
                // a handler held the thread, the next would fall due moments
                // later, two ticks in a row. A late tick starts the period anew.
                const ULONGLONG now = GetTickCount64();
                const auto interval = static_cast<ULONGLONG>(open->definition->interval_ms);
                if (now - open->last_tick > interval + interval / 2) {
                    SetTimer(hwnd, wparam, static_cast<UINT>(interval), nullptr);
                }
                open->last_tick = now;
                fire_control(id, serial, open->definition->name, &ControlDefinition::on_periodic,
                             open);
            }
            return 0;
        case WM_MOVE:
        case WM_SIZE:
            // Minimising and restoring count as moves; the handler runs once
            // the system has finished with the change.
            PostMessageW(hwnd, message_moved, static_cast<WPARAM>(serial), 0);
            break;
        case message_moved:
            if (wparam == static_cast<WPARAM>(serial)) {
                report_move(window);
            }
            return 0;
        case WM_CLOSE:
            // The close button, Alt+F4 or Esc: the layer destroys the window
            // itself, after the will-be-destroyed handler.
            if (!window.destroying) {
                PostMessageW(hwnd, message_close, static_cast<WPARAM>(serial), 0);
            }
            return 0;
        case message_close:
        case message_discard:
            request_destroy(id, serial);
            return 0;
        case message_selected:
            if (OpenControl* open = control_by_index(window, static_cast<std::size_t>(lparam))) {
                fire_control(id, serial, open->definition->name, &ControlDefinition::on_selected);
            }
            return 0;
        case message_tray:
            tray_message(window, lparam);
            return 0;
        case WM_LBUTTONDOWN:
            if (window.definition.drag_by_body) {
                begin_drag(window, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
            }
            return 0;
        case WM_MOUSEMOVE:
            continue_drag(window, (wparam & MK_LBUTTON) != 0);
            return 0;
        case WM_LBUTTONUP:
            if (window.dragging) {
                window.dragging = false;
                ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            window.dragging = false;
            return 0;
        case WM_LBUTTONDBLCLK:
            fire_window(id, serial, &WindowDefinition::on_double_clicked);
            return 0;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            fire_window(id, serial, &WindowDefinition::on_right_button);
            return 0;
        default:
            if (message == taskbar_created && window.tray) {
                // The shell started again and forgot every entry.
                window.tray_shown = false;
                show_tray(window);
                return 0;
            }
            break;
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }

    // The layer a window belongs to, remembered from its creation.
    static Impl* layer_of(HWND hwnd, UINT message, LPARAM lparam) {
        if (message == WM_NCCREATE) {
            const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        }
        return reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }

    static LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
        Impl* impl = layer_of(hwnd, message, lparam);
        OpenWindow* window = impl ? impl->find(hwnd) : nullptr;
        if (!window) {
            // Before the window joins the table and while it is destroyed.
            if (message == WM_CLOSE) {
                return 0;
            }
            return DefWindowProcW(hwnd, message, wparam, lparam);
        }
        return impl->handle(*window, message, wparam, lparam);
    }

    static LRESULT CALLBACK anchor_procedure(HWND hwnd, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
        Impl* impl = layer_of(hwnd, message, lparam);
        if (impl && message == message_release) {
            // Posted messages come before input: only the held events that
            // are not ticks run now, in the order they arose.
            impl->gate.release(false);
            if (impl->gate.holds_ticks()) {
                SetTimer(hwnd, release_ticks_timer, USER_TIMER_MINIMUM, nullptr);
            }
            return 0;
        }
        if (impl && message == WM_TIMER && wparam == release_ticks_timer) {
            KillTimer(hwnd, release_ticks_timer);
            impl->gate.release();
            return 0;
        }
        if (message == WM_CLOSE) {
            return 0;
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }

    // Keys the windows handle before the controls see them: Esc closes a
    // window that asks for it, Tab moves between its controls.
    bool pre_translate(MSG& message) {
        HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        OpenWindow* window = root ? find(root) : nullptr;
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
};

Win32WindowLayer::Win32WindowLayer()
    : impl_(std::make_unique<Impl>()) {
    core::set_fatal_stop_display(&show_fatal_stop_box);
}

Win32WindowLayer::~Win32WindowLayer() {
    core::set_fatal_stop_display(nullptr);
}

void Win32WindowLayer::define_window(WindowDefinition definition) {
    const WindowId id = definition.id;
    impl_->definitions[id] = std::move(definition);
}

PropertyValue Win32WindowLayer::property_value(const ControlRef& ref, Property property) const {
    if (ref.control.empty()) {
        const Impl::OpenWindow* window = impl_->find(ref.window);
        if (!window) {
            return std::int64_t{0};
        }
        if (property == Property::window_state) {
            if (IsIconic(window->hwnd)) {
                return std::int64_t{2};
            }
            return std::int64_t{IsZoomed(window->hwnd) ? 3 : 0};
        }
        if (property == Property::window_shown) {
            return std::int64_t{IsWindowVisible(window->hwnd) ? 1 : 0};
        }
        if (property == Property::label_text) {
            return window->title;
        }
        return std::int64_t{0};
    }
    const Impl::OpenControl* open = impl_->control(ref);
    if (!open) {
        return property == Property::label_text || property == Property::edit_text
                   ? PropertyValue{Text{}}
                   : PropertyValue{std::int64_t{0}};
    }
    const ControlKind kind = open->definition->kind;
    switch (property) {
    case Property::label_text:
        return open->label_text;
    case Property::edit_text:
        return kind == ControlKind::edit_box ? impl_->edit_text(*open) : Text{};
    case Property::label_colour:
        return std::int64_t{open->colour};
    case Property::box_ticked:
        if (kind == ControlKind::check_box) {
            return std::int64_t{SendMessageW(open->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0};
        }
        return std::int64_t{0};
    case Property::window_state:
    case Property::window_shown:
        return std::int64_t{0};
    }
    return std::int64_t{0};
}

void Win32WindowLayer::assign_property(const ControlRef& ref, Property property,
                                       const PropertyValue& value) {
    const Text* text = std::get_if<Text>(&value);
    const std::int64_t* number = std::get_if<std::int64_t>(&value);
    if (ref.control.empty()) {
        Impl::OpenWindow* window = impl_->find(ref.window);
        if (!window) {
            return;
        }
        HWND hwnd = window->hwnd;
        if (text && property == Property::label_text) {
            // A window's caption is its title.
            window->title = *text;
            SetWindowTextW(hwnd, to_wide(*text).c_str());
            return;
        }
        if (!number) {
            return;
        }
        if (property == Property::window_shown) {
            ShowWindow(hwnd, *number == 0 ? SW_HIDE : SW_SHOW);
        } else if (property == Property::window_state) {
            if (!IsWindowVisible(hwnd)) {
                return;
            }
            switch (std::clamp<std::int64_t>(*number, 0, 3)) {
            case 0:
                ShowWindow(hwnd, SW_SHOWNORMAL);
                break;
            case 1: {
                if (IsIconic(hwnd) || IsZoomed(hwnd)) {
                    ShowWindow(hwnd, SW_RESTORE);
                }
                RECT outer{};
                GetWindowRect(hwnd, &outer);
                const POINT place =
                    Impl::centred(outer.right - outer.left, outer.bottom - outer.top);
                SetWindowPos(hwnd, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                SetForegroundWindow(hwnd);
                break;
            }
            case 2:
                ShowWindow(hwnd, SW_MINIMIZE);
                break;
            default:
                ShowWindow(hwnd, SW_MAXIMIZE);
                break;
            }
        }
        return;
    }
    Impl::OpenControl* open = impl_->control(ref);
    if (!open) {
        return;
    }
    const ControlKind kind = open->definition->kind;
    switch (property) {
    case Property::label_text:
        if (text && kind == ControlKind::label) {
            if (open->label_text != *text) {
                open->label_text = *text;
                // The control holds the text too, for whoever reads the screen.
                SetWindowTextW(open->hwnd, to_wide(*text).c_str());
                InvalidateRect(open->hwnd, nullptr, FALSE);
            }
        } else if (text && (kind == ControlKind::button || kind == ControlKind::check_box)) {
            open->label_text = *text;
            SetWindowTextW(open->hwnd, to_wide(*text).c_str());
        }
        break;
    case Property::edit_text:
        if (text && kind == ControlKind::edit_box) {
            impl_->set_edit_text(*open, *text);
        }
        break;
    case Property::label_colour:
        if (number && open->colour != static_cast<Colour>(*number)) {
            open->colour = static_cast<Colour>(*number);
            if (open->hwnd) {
                InvalidateRect(open->hwnd, nullptr, FALSE);
            }
        }
        break;
    case Property::box_ticked:
        if (number && kind == ControlKind::check_box) {
            SendMessageW(open->hwnd, BM_SETCHECK, *number != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        break;
    case Property::window_state:
    case Property::window_shown:
        break;
    }
}

bool Win32WindowLayer::open_window(const WindowId& id) {
    Impl::OpenWindow* window = impl_->find(id);
    if (window && window->discard_pending) {
        impl_->destroy(id);
        window = impl_->find(id);
    }
    if (!window) {
        return impl_->create(id);
    }
    if (IsIconic(window->hwnd)) {
        // Restoring also shows a window hidden in the tray.
        ShowWindow(window->hwnd, SW_RESTORE);
    }
    SetForegroundWindow(window->hwnd);
    return true;
}

bool Win32WindowLayer::window_exists(const WindowId& id) const {
    return impl_->find(id) != nullptr;
}

void Win32WindowLayer::discard_window(const WindowId& id) {
    Impl::OpenWindow* window = impl_->find(id);
    if (!window || window->discard_pending) {
        return;
    }
    window->discard_pending = true;
    PostMessageW(window->hwnd, message_discard, static_cast<WPARAM>(window->serial), 0);
}

void Win32WindowLayer::place_window(const WindowId& id, int left, int top, std::optional<int> width,
                                    std::optional<int> height) {
    Impl::OpenWindow* window = impl_->find(id);
    if (!window) {
        return;
    }
    RECT outer{};
    GetWindowRect(window->hwnd, &outer);
    const int wanted_width = width.value_or(outer.right - outer.left);
    const int wanted_height = height.value_or(outer.bottom - outer.top);
    const bool same_size =
        wanted_width == outer.right - outer.left && wanted_height == outer.bottom - outer.top;
    if (outer.left == left && outer.top == top && same_size) {
        return;
    }
    SetWindowPos(window->hwnd, nullptr, left, top, wanted_width, wanted_height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (!same_size) {
        impl_->shape(*window);
    }
}

int Win32WindowLayer::primary_screen_width() const {
    return GetSystemMetrics(SM_CXSCREEN);
}

void Win32WindowLayer::show_context_menu(const WindowId& id, const Text& menu_name, MenuMode mode) {
    Impl::OpenWindow* window = impl_->find(id);
    if (!window) {
        return;
    }
    HMENU menu = CreatePopupMenu();
    if (!menu) {
        return;
    }
    bool any = false;
    const auto& controls = window->definition.controls;
    for (std::size_t index = 0; index < controls.size(); ++index) {
        const ControlDefinition& definition = controls[index];
        if (definition.kind == ControlKind::menu_item && definition.menu == menu_name) {
            AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(first_control_id) + index,
                        to_wide(definition.text).c_str());
            any = true;
        }
    }
    if (!any) {
        DestroyMenu(menu);
        return;
    }
    HWND hwnd = window->hwnd;
    const std::uint64_t serial = window->serial;
    POINT cursor{};
    GetCursorPos(&cursor);
    UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_TOPALIGN;
    POINT place{cursor.x + 3, cursor.y + 3};
    if (mode == MenuMode::tray) {
        SetForegroundWindow(hwnd);
        flags |= TPM_RIGHTALIGN;
        place = {cursor.x - 5, cursor.y - 5};
    } else {
        flags |= TPM_LEFTALIGN | TPM_RIGHTBUTTON;
    }
    BOOL chosen = FALSE;
    {
        HandlerGate::NestedLoop loop(impl_->gate);
        chosen = TrackPopupMenuEx(menu, flags, place.x, place.y, hwnd, nullptr);
    }
    DestroyMenu(menu);
    if (mode == MenuMode::tray) {
        // Lets the menu close properly when the user clicks elsewhere.
        PostMessageW(hwnd, WM_NULL, 0, 0);
    }
    if (chosen >= first_control_id && IsWindow(hwnd)) {
        // The item's handler runs from the queue, after the menu has gone.
        PostMessageW(hwnd, message_selected, static_cast<WPARAM>(serial),
                     static_cast<LPARAM>(chosen - first_control_id));
    }
}

void Win32WindowLayer::update_tray_icon(const WindowId& id, const core::ByteBuffer& icon,
                                        const Text& tip) {
    Impl::OpenWindow* window = impl_->find(id);
    if (!window) {
        return;
    }
    if (icon.empty()) {
        impl_->remove_tray(*window);
        return;
    }
    HICON made = win32::icon_from_file_bytes(icon, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON));
    if (window->tray_icon) {
        DestroyIcon(window->tray_icon);
    }
    window->tray_icon = made;
    window->tip = tip;
    window->tray = true;
    impl_->show_tray(*window);
}

MessageAnswer Win32WindowLayer::show_message(const Text& text, MessageFlags flags,
                                             const Text& caption) {
    // No owner, and modal for the whole program unless the system was asked for.
    if (!(flags & message_system_modal)) {
        flags |= message_task_modal;
    }
    const auto style = static_cast<UINT>(flags);
    int chosen = 0;
    {
        HandlerGate::NestedLoop loop(impl_->gate);
        const MessageBoxDress dress(flags, impl_->font(Font{}));
        chosen = MessageBoxW(nullptr, to_wide(text).c_str(), to_wide(caption).c_str(), style);
    }
    return answer_of(chosen);
}

void Win32WindowLayer::end_program(int exit_code) {
    // At once: no window is destroyed first, so no will-be-destroyed handler
    // runs; only the tray entries go, which the shell would keep as ghosts.
    for (auto& [id, window] : impl_->windows) {
        impl_->remove_tray(*window);
    }
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

int Win32WindowLayer::run() {
    if (impl_->windows.empty()) {
        return 0;
    }
    impl_->running = true;
    MSG message{};
    int code = 0;
    while (true) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            code = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) {
            break;
        }
        if (!impl_->pre_translate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    impl_->running = false;
    return code;
}

void Win32WindowLayer::process_pending() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Left for run(), which ends on it.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (!impl_->pre_translate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void* Win32WindowLayer::native_handle(const ControlRef& ref) const {
    if (ref.control.empty()) {
        const Impl::OpenWindow* window = impl_->find(ref.window);
        return window ? window->hwnd : nullptr;
    }
    const Impl::OpenControl* open = impl_->control(ref);
    return open ? open->hwnd : nullptr;
}

bool Win32WindowLayer::has_tray_icon(const WindowId& id) const {
    const Impl::OpenWindow* window = impl_->find(id);
    return window && window->tray;
}

Text Win32WindowLayer::tray_tip(const WindowId& id) const {
    const Impl::OpenWindow* window = impl_->find(id);
    return window && window->tray ? Text(shown_tray_tip(window->tip)) : Text{};
}

void show_fatal_stop_box(const std::string& caption, const std::string& message) {
    // Memory has run out: the texts are converted on the stack.
    wchar_t wide_caption[64];
    wchar_t wide_message[256];
    win32::to_wide_into(caption, wide_caption, std::size(wide_caption));
    win32::to_wide_into(message, wide_message, std::size(wide_message));
    MessageBoxW(nullptr, wide_message, wide_caption,
                MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

} // namespace zorvane::ui
