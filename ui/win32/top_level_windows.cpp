// The Win32 layer's windows: their classes, frames, places, states and scales.

#include "ui/win32/win32_hooks.h"
#include "ui/win32/win32_text.h"

#include <utility>

namespace zorvane::ui::win32 {

namespace {

// The class of every window the layer makes, and that of its hidden anchor; the constructor
// registers both.
constexpr wchar_t window_class[] = L"ZorvaneWindow";
constexpr wchar_t anchor_class[] = L"ZorvaneAnchor";

// A framed window has a caption when it has a title or a system menu, and is otherwise a pop-up
// with a thin border. The minimise and maximise boxes come only with the system menu, which the
// caption needs in order to show them. For example, an untitled fixed border with no system menu
// gives WS_POPUP | WS_BORDER alone.
std::pair<DWORD, DWORD> frame_styles(const WindowDefinition& definition) {
    DWORD style = 0;
    DWORD extended = 0;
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
    if (definition.border == Border::fixed_tool || definition.border == Border::resizable_tool) {
        extended |= WS_EX_TOOLWINDOW;
    }
    if (definition.border == Border::fixed_sunken ||
        definition.border == Border::resizable_sunken) {
        extended |= WS_EX_CLIENTEDGE;
    }
    return {style, extended};
}

// A borderless window is a bare pop-up. Every window clips its children, so painting its
// background leaves its controls alone. A borderless window kept off the taskbar becomes a tool
// window to stay off it; a framed one is kept off by its owner, the anchor.
std::pair<DWORD, DWORD> styles_of(const WindowDefinition& definition) {
    auto [style, extended] = definition.border == Border::none
                                 ? std::pair<DWORD, DWORD>{WS_POPUP, 0}
                                 : frame_styles(definition);
    style |= WS_CLIPCHILDREN;
    if (!definition.in_taskbar && definition.border == Border::none) {
        extended |= WS_EX_TOOLWINDOW;
    }
    if (definition.always_on_top) {
        extended |= WS_EX_TOPMOST;
    }
    return {style, extended};
}

// Where a window of that outer size on the screen stands centred on the
// primary screen.
POINT centred(int width, int height) {
    // In device pixels of the primary screen; a window larger than the screen gets a negative
    // place, so one 1200 wide on a 1024-pixel screen stands at x = -88.
    return {(GetSystemMetrics(SM_CXSCREEN) - width) / 2,
            (GetSystemMetrics(SM_CYSCREEN) - height) / 2};
}

// The frame the window has: its caption and borders, as its styles make them.
WindowFrame frame_of(HWND hwnd) {
    return WindowFrame(static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)),
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
}

// The window's outer rectangle on the screen at a scale: the definition's
// place, or centred on the primary screen.
RECT placed(const WindowDefinition& definition, const WindowFrame& frame, const Scale& scale) {
    // The definition's place is converted by the scale like its size, but a window centred at
    // creation ignores that place and is centred by its device size.
    const SIZE size = frame.to_device(definition.width, definition.height, scale);
    POINT place = scale.to_device(Point{definition.left, definition.top});
    if (definition.centred_at_creation) {
        place = centred(size.cx, size.cy);
    }
    return {place.x, place.y, place.x + size.cx, place.y + size.cy};
}

// The window region of a round window: an ellipse inscribed in the outer
// rectangle. The system owns it once set.
void make_round(HWND hwnd) {
    RECT outer{};
    GetWindowRect(hwnd, &outer);
    // The ellipse is in window coordinates, from the outer corner. Once SetWindowRgn takes it the
    // system frees it, so it is deleted here only when that fails.
    HRGN region =
        CreateEllipticRgn(0, 0, outer.right - outer.left + 1, outer.bottom - outer.top + 1);
    if (region && !SetWindowRgn(hwnd, region, TRUE)) {
        DeleteObject(region);
    }
}

} // namespace

// hwnd is null when destroy_window already destroyed it. The icon and the brush are the window's
// own, while background belongs to the picture cache and is left alone.
Win32Window::~Win32Window() {
    if (hwnd) {
        DestroyWindow(hwnd);
    }
    if (tray_icon) {
        DestroyIcon(tray_icon);
    }
    if (background_brush) {
        DeleteObject(background_brush);
    }
}

Win32Hooks::Win32Hooks() {
    WNDCLASSEXW windows_class{};
    windows_class.cbSize = sizeof(windows_class);
    // Each window keeps a DC of its own, which its changed labels are drawn
    // on every second: under wine, taking a DC from the shared cache works
    // out its visible region anew, and giving it back reads the X resources
    // again, from files.
    windows_class.style = CS_DBLCLKS | CS_OWNDC;
    // The this passed to CreateWindowExW in make_window reaches this static procedure with the
    // creation messages.
    windows_class.lpfnWndProc = &Win32Hooks::window_procedure;
    windows_class.hInstance = instance_;
    windows_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The program's icon is resource 1 of the executable, when it has one.
    windows_class.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(1));
    windows_class.lpszClassName = window_class;
    RegisterClassExW(&windows_class);

    WNDCLASSEXW anchor_windows_class{};
    anchor_windows_class.cbSize = sizeof(anchor_windows_class);
    // The anchor's own procedure, to which the layer posts message_release and message_call.
    anchor_windows_class.lpfnWndProc = &Win32Hooks::anchor_procedure;
    anchor_windows_class.hInstance = instance_;
    anchor_windows_class.lpszClassName = anchor_class;
    RegisterClassExW(&anchor_windows_class);
    // A top-level window, so that the shell's TaskbarCreated broadcast
    // reaches it too.
    anchor_ = CreateWindowExW(0, anchor_class, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              instance_, this);
}

Win32Hooks::~Win32Hooks() {
    if (anchor_) {
        DestroyWindow(anchor_);
    }
}

// A window is made at the primary screen's scale, where it most often
// stands; one that lands on a screen of another scale is laid out at that.
std::unique_ptr<NativeWindow> Win32Hooks::make_window(const OpenWindow& window) {
    const WindowDefinition& definition = window.definition;
    const auto [style, extended] = styles_of(definition);
    const WindowFrame frame(style, extended);
    // A first guess, as the window's own scale is known only once it exists.
    const Scale first_guess = primary_scale();
    RECT outer = placed(definition, frame, first_guess);
    // Owned windows get no taskbar button, so a window kept off the taskbar is owned by the hidden
    // anchor.
    HWND owner = definition.in_taskbar ? nullptr : anchor_;
    HWND hwnd = CreateWindowExW(extended, window_class, to_wide(window.title).c_str(), style,
                                outer.left, outer.top, outer.right - outer.left,
                                outer.bottom - outer.top, owner, nullptr, instance_, this);
    // Null tells the caller the window could not be made; nothing is left to free.
    if (!hwnd) {
        return nullptr;
    }
    auto made = std::make_unique<Win32Window>();
    made->hwnd = hwnd;
    made->scale = window_scale(hwnd);
    // When the window lands on a screen of another scale, say made at 96 DPI but standing on one
    // of 144, its place and size are worked out again at 144 and it is moved there.
    if (made->scale != first_guess) {
        outer = placed(definition, frame, made->scale);
        SetWindowPos(hwnd, nullptr, outer.left, outer.top, outer.right - outer.left,
                     outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // button_face takes the system's colour when painted, so only another colour needs a brush,
    // which the Win32Window frees.
    if (definition.background != button_face) {
        made->background_brush = CreateSolidBrush(system_colour(definition.background));
    }
    if (definition.background_picture) {
        // Owned by the cache and made at the window's scale; rescale asks for it again at a new
        // one.
        made->background = pictures_.picture(definition.background_picture->asset, made->scale);
    }
    // Cut last, from the window's final outer rectangle.
    if (definition.shape == Shape::ellipse) {
        make_round(hwnd);
    }
    return made;
}

void Win32Hooks::destroy_window(OpenWindow& window) {
    Win32Window& made = native(window);
    // The system timers of the window's groups are killed before the window goes. exchange leaves
    // hwnd null, so the Win32Window's destructor does not destroy it a second time.
    for (const TimerGroup& group : made.timer_groups) {
        KillTimer(made.hwnd, group.id);
    }
    DestroyWindow(std::exchange(made.hwnd, nullptr));
}

void Win32Hooks::show_window(OpenWindow& window, bool shown) {
    HWND hwnd = native(window).hwnd;
    ShowWindow(hwnd, shown ? SW_SHOW : SW_HIDE);
    if (shown) {
        UpdateWindow(hwnd);
    }
}

bool Win32Hooks::window_shown(const OpenWindow& window) {
    return IsWindowVisible(native(window).hwnd) != FALSE;
}

WindowState Win32Hooks::window_state(const OpenWindow& window) {
    HWND hwnd = native(window).hwnd;
    if (IsIconic(hwnd)) {
        return WindowState::minimised;
    }
    return IsZoomed(hwnd) ? WindowState::maximised : WindowState::normal;
}

void Win32Hooks::set_window_state(OpenWindow& window, WindowState state) {
    HWND hwnd = native(window).hwnd;
    switch (state) {
    case WindowState::normal:
        ShowWindow(hwnd, SW_SHOWNORMAL);
        break;
    case WindowState::restore_centred: {
        // A minimised or maximised window is restored first, so it is centred by its normal size.
        // It is then moved without resizing and brought to the front.
        if (IsIconic(hwnd) || IsZoomed(hwnd)) {
            ShowWindow(hwnd, SW_RESTORE);
        }
        RECT outer{};
        GetWindowRect(hwnd, &outer);
        const POINT place = centred(outer.right - outer.left, outer.bottom - outer.top);
        SetWindowPos(hwnd, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetForegroundWindow(hwnd);
        break;
    }
    case WindowState::minimised:
        ShowWindow(hwnd, SW_MINIMIZE);
        break;
    case WindowState::maximised:
        ShowWindow(hwnd, SW_MAXIMIZE);
        break;
    }
}

void Win32Hooks::restore_window(OpenWindow& window) {
    ShowWindow(native(window).hwnd, SW_RESTORE);
}

void Win32Hooks::activate_window(OpenWindow& window) {
    SetForegroundWindow(native(window).hwnd);
}

void Win32Hooks::show_title(OpenWindow& window) {
    SetWindowTextW(native(window).hwnd, to_wide(window.title).c_str());
}

Rect Win32Hooks::outer_rect(OpenWindow& window) {
    const Win32Window& made = native(window);
    RECT outer{};
    GetWindowRect(made.hwnd, &outer);
    // The reverse of placed: the corner is converted by the window's scale alone, and the size
    // through the frame its styles give now.
    const Point place = made.scale.to_layout(POINT{outer.left, outer.top});
    const SIZE size = frame_of(made.hwnd).to_layout(outer.right - outer.left,
                                                    outer.bottom - outer.top, made.scale);
    return {place.x, place.y, size.cx, size.cy};
}

int Win32Hooks::client_width(const OpenWindow& window) {
    RECT client{};
    GetClientRect(native(window).hwnd, &client);
    return native(window).scale.to_layout(client.right - client.left);
}

void Win32Hooks::move_window(OpenWindow& window, const Rect& outer) {
    const Win32Window& made = native(window);
    RECT before{};
    // The size before the move tells whether the window changed size. Only then is a round
    // window's region cut anew, as the region is in window coordinates and a move alone leaves it
    // right.
    GetWindowRect(made.hwnd, &before);
    const POINT place = made.scale.to_device(Point{outer.left, outer.top});
    const SIZE size = frame_of(made.hwnd).to_device(outer.width, outer.height, made.scale);
    SetWindowPos(made.hwnd, nullptr, place.x, place.y, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    const bool resized =
        size.cx != before.right - before.left || size.cy != before.bottom - before.top;
    if (resized && window.definition.shape == Shape::ellipse) {
        make_round(made.hwnd);
    }
}

int Win32Hooks::primary_screen_width() {
    return primary_scale().to_layout(GetSystemMetrics(SM_CXSCREEN));
}

SIZE Win32Hooks::outer_size_at(const OpenWindow& window, const Scale& scale) const {
    const Win32Window& made = native(window);
    RECT outer{};
    GetWindowRect(made.hwnd, &outer);
    const WindowFrame frame = frame_of(made.hwnd);
    // Back to the layout size at the window's present scale, then out again at the other, so the
    // frame is worked out at the target scale rather than stretched with the device size.
    const SIZE layout =
        frame.to_layout(outer.right - outer.left, outer.bottom - outer.top, made.scale);
    return frame.to_device(layout.cx, layout.cy, scale);
}

void Win32Hooks::rescale(OpenWindow& window, Scale scale, const RECT& suggested) {
    Win32Window& made = native(window);
    // Set first, as the picture, the controls' layout and the labels' fitting below all read the
    // window's scale.
    made.scale = scale;
    if (window.definition.background_picture) {
        made.background = pictures_.picture(window.definition.background_picture->asset, scale);
    }
    made.backdrop.release(); // painted again at the new scale
    // The rectangle the system suggests is taken as it stands, and a round window's region then
    // follows the new size.
    SetWindowPos(made.hwnd, nullptr, suggested.left, suggested.top,
                 suggested.right - suggested.left, suggested.bottom - suggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (window.definition.shape == Shape::ellipse) {
        make_round(made.hwnd);
    }
    lay_out_controls(window);
    layer().refit_labels(window);
    // Everything, children included, is painted again at the new scale, with the background erased
    // first.
    RedrawWindow(made.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

} // namespace zorvane::ui::win32
