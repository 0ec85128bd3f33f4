#include "ui/window_codes.h"

#include <algorithm>

namespace zorvane::ui {

namespace {

using enum MessageAnswer;

// Captions as a Chinese Windows gives them; this file's literals are GBK.
constexpr MessageButton ok_button{ok, "确定", '\0'};
constexpr MessageButton cancel_button{cancel, "取消", '\0'};
constexpr MessageButton abort_button{abort, "中止(A)", 'A'};
constexpr MessageButton retry_button{retry, "重试(R)", 'R'};
constexpr MessageButton ignore_button{ignore, "忽略(I)", 'I'};
constexpr MessageButton yes_button{yes, "是(Y)", 'Y'};
constexpr MessageButton no_button{no, "否(N)", 'N'};

// Indexed by the low four bits of the flags. Esc answers Cancel where the box
// has one, OK on a box of OK alone, and nothing otherwise.
const std::array<MessageButtons, 6> groups = {{
    {{ok_button}, 1, ok},
    {{ok_button, cancel_button}, 2, cancel},
    {{abort_button, retry_button, ignore_button}, 3, std::nullopt},
    {{yes_button, no_button, cancel_button}, 3, cancel},
    {{yes_button, no_button}, 2, std::nullopt},
    {{retry_button, cancel_button}, 2, cancel},
}};

} // namespace

const MessageButtons& message_buttons(MessageFlags flags) {
    const auto group = static_cast<std::size_t>(flags & message_button_mask);
    return group < groups.size() ? groups[group] : groups[0];
}

MessageAnswer default_answer(MessageFlags flags) {
    const MessageButtons& group = message_buttons(flags);
    const auto chosen = static_cast<std::size_t>((flags & message_default_mask) >> 8);
    return group.buttons[chosen < group.count ? chosen : 0].answer;
}

bool offers(MessageFlags flags, MessageAnswer answer) {
    const MessageButtons& group = message_buttons(flags);
    return std::any_of(group.begin(), group.end(),
                       [answer](const MessageButton& button) { return button.answer == answer; });
}

std::string_view cut_to_bytes(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    std::size_t end = 0;
    while (end < limit) {
        const bool lead = static_cast<unsigned char>(text[end]) >= 0x80;
        const std::size_t step = lead && end + 1 < text.size() ? 2 : 1;
        if (end + step > limit) {
            break;
        }
        end += step;
    }
    return text.substr(0, end);
}

} // namespace zorvane::ui
