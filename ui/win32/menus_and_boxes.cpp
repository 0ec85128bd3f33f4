// The Win32 layer's pop-up menus and message boxes, and the fatal stop's box.

#include "ui/win32/subclass.h"
#include "ui/win32/win32_hooks.h"
#include "ui/win32/win32_text.h"
#include "ui/win32/win32_window_layer.h"

#include <string>
#include <string_view>

namespace zorvane::ui::win32 {

namespace {

MessageAnswer answer_of(int chosen) {
    // IDOK 1 ... IDNO 7 become OK 0 ... No 6; a box that could not be shown
    // counts as OK, the one button every box has.
    return chosen >= IDOK && chosen <= IDNO ? static_cast<MessageAnswer>(chosen - 1)
                                            : MessageAnswer::ok;
}

// Message boxes are the system's, dressed as a Chinese Windows shows them:
// the GUI font with the GB2312 character set at the box's scale (a system of
// another display language would draw the Chinese text as boxes), the
// buttons' Chinese captions, and Esc and the close button doing nothing
// where the box has no button for them, as on a Yes/No question.
class MessageBoxDress {
public:
    MessageBoxDress(MessageFlags flags, FontCache& fonts)
        : flags_(flags)
        , fonts_(fonts)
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
            reinterpret_cast<LPARAM>(fonts_.font(Font{}, window_scale(box))));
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
    FontCache& fonts_;
    MessageBoxDress* previous_;
    HHOOK hook_ = nullptr;
};

} // namespace

Point Win32Hooks::pointer_position(const OpenWindow& window) {
    POINT cursor{};
    GetCursorPos(&cursor);
    return native(window).scale.to_layout(cursor);
}

std::optional<std::size_t> Win32Hooks::show_menu(OpenWindow& window,
                                                 const std::vector<Text>& captions, MenuMode mode,
                                                 MenuCorner corner) {
    HMENU menu = CreatePopupMenu();
    if (!menu) {
        return std::nullopt;
    }
    // Item ids start at 1: TrackPopupMenuEx gives 0 for no choice.
    for (std::size_t at = 0; at < captions.size(); ++at) {
        AppendMenuW(menu, MF_STRING, at + 1, to_wide(captions[at]).c_str());
    }
    // The window may go while the menu is open; its handle stays for after.
    HWND hwnd = native(window).hwnd;
    UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_TOPALIGN;
    if (mode == MenuMode::tray) {
        SetForegroundWindow(hwnd);
        flags |= TPM_RIGHTALIGN;
    } else {
        flags |= TPM_LEFTALIGN | TPM_RIGHTBUTTON;
    }
    const POINT at = native(window).scale.to_device(Point{corner.x, corner.y});
    const BOOL chosen = TrackPopupMenuEx(menu, flags, at.x, at.y, hwnd, nullptr);
    DestroyMenu(menu);
    if (mode == MenuMode::tray) {
        // Lets the menu close properly when the user clicks elsewhere.
        PostMessageW(hwnd, WM_NULL, 0, 0);
    }
    if (chosen <= 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(chosen) - 1;
}

MessageAnswer Win32Hooks::show_message_box(const Text& text, MessageFlags flags,
                                           const Text& caption) {
    // No owner, and modal for the whole program unless the system was asked for.
    if (!(flags & message_system_modal)) {
        flags |= message_task_modal;
    }
    const MessageBoxDress dress(flags, fonts_);
    return answer_of(MessageBoxW(nullptr, to_wide(text).c_str(), to_wide(caption).c_str(),
                                 static_cast<UINT>(flags)));
}

void show_fatal_stop_box(const std::string& caption, const std::string& message) {
    // Memory has run out: the texts are converted on the stack.
    wchar_t wide_caption[64];
    wchar_t wide_message[256];
    to_wide_into(caption, wide_caption, std::size(wide_caption));
    to_wide_into(message, wide_message, std::size(wide_message));
    MessageBoxW(nullptr, wide_message, wide_caption,
                MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

} // namespace zorvane::ui::win32
