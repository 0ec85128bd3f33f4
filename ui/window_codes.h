#pragma once

// The integer codes that cross the window layer, named once. Their values are
// those of the Windows user interface, so tables and tests written against
// the numbers stay true, and every layer (simulated, Qt, Win32) maps them from
// here instead of spelling them again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zorvane::ui {

// --- Message boxes ---

// show_message's flags, as MessageBoxA takes them: a button group in the low
// four bits, an icon in the next four, the default button in the next.
using MessageFlags = int;
inline constexpr MessageFlags message_ok = 0x0;
inline constexpr MessageFlags message_ok_cancel = 0x1;
inline constexpr MessageFlags message_abort_retry_ignore = 0x2;
inline constexpr MessageFlags message_yes_no_cancel = 0x3;
inline constexpr MessageFlags message_yes_no = 0x4;
inline constexpr MessageFlags message_retry_cancel = 0x5;
inline constexpr MessageFlags message_button_mask = 0xF;
inline constexpr MessageFlags message_icon_error = 0x10;
inline constexpr MessageFlags message_icon_question = 0x20;
inline constexpr MessageFlags message_icon_warning = 0x30;
inline constexpr MessageFlags message_icon_information = 0x40;
inline constexpr MessageFlags message_icon_mask = 0xF0;
inline constexpr MessageFlags message_default_button2 = 0x100;
inline constexpr MessageFlags message_default_button3 = 0x200;
inline constexpr MessageFlags message_default_mask = 0xF00;
inline constexpr MessageFlags message_system_modal = 0x1000;
inline constexpr MessageFlags message_task_modal = 0x2000;

// The button the user chose.
enum class MessageAnswer : int {
    ok = 0,
    cancel = 1,
    abort = 2,
    retry = 3,
    ignore = 4,
    yes = 5,
    no = 6,
};

// One button of a box: what choosing it answers, its caption as a Chinese
// Windows shows it (GBK bytes), and the key that chooses it without Alt
// ('\0' for none; the caption shows it in brackets).
struct MessageButton {
    MessageAnswer answer = MessageAnswer::ok;
    std::string_view caption;
    char accelerator = '\0';
};

// The buttons of one button group, left to right. Esc (and the close button)
// answer `escape`; a group without it ignores both, as a Yes/No box does.
struct MessageButtons {
    std::array<MessageButton, 3> buttons;
    std::size_t count = 0;
    std::optional<MessageAnswer> escape;

    const MessageButton* begin() const { return buttons.data(); }
    const MessageButton* end() const { return buttons.data() + count; }
};

// The group the flags ask for; unknown groups show the OK box.
const MessageButtons& message_buttons(MessageFlags flags);
// Enter chooses the default button: the first, unless the flags name another.
MessageAnswer default_answer(MessageFlags flags);
bool offers(MessageFlags flags, MessageAnswer answer);

// --- Windows ---

// The window_state property: read gives normal, minimised or maximised; a
// write of restore_centred restores the window and centres it on the primary
// screen.
enum class WindowState : std::int64_t {
    normal = 0,
    restore_centred = 1,
    minimised = 2,
    maximised = 3,
};

// What a window's notification-area icon reports. A double-click arrives as
// released, double_clicked, released; the right button once, on release.
enum class TrayEvent : int {
    released = 1,
    double_clicked = 2,
    context_menu = 3,
};

// The notification area shows at most this many bytes of a tip.
inline constexpr std::size_t tray_tip_limit = 62;

// The first bytes of a GBK text, at most limit of them, never half of a
// two-byte character: a lead byte that would lose its trail byte goes too,
// rather than show as a stray sign.
std::string_view cut_to_bytes(std::string_view text, std::size_t limit);

// What a tray icon shows of tip.
inline std::string_view shown_tray_tip(std::string_view tip) {
    return cut_to_bytes(tip, tray_tip_limit);
}

// An edit box shows at most this many bytes of a text the program wrote to
// it. A longer one (a page field of megabytes) is kept whole and read back
// byte for byte while the box shows its first part; the box then takes no
// edit but one that replaces everything it shows (all of it selected, then a
// character typed, a paste, Backspace or Delete), so that nothing the user
// cannot see is ever cut or changed. Laying a line out costs a toolkit tens
// of bytes a character, and the Windows edit control time that grows with
// the square of a word's length (4 KiB of digits: 160 ms a box under wine,
// 1 KiB: 10 ms); a box a few characters wide never shows more of it anyway.
inline constexpr std::size_t edit_box_shown_limit = 1024;

// What an edit box shows of a text the program wrote to it: all of it, or
// its first part when it is longer than edit_box_shown_limit.
inline std::string_view shown_edit_text(std::string_view text) {
    return cut_to_bytes(text, edit_box_shown_limit);
}

} // namespace zorvane::ui
