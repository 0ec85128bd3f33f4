// The Qt layer's pop-up menus and message boxes, and the fatal stop's box.

#include "ui/qt/qt_hooks.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/qt_window_layer.h"

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <map>

namespace zorvane::ui::qt {

namespace {

// Esc and the close button do what they do on the Windows box: answer the
// group's escape button, or nothing where the group has none.
class EscapeGuard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The caption with its accelerator marked for Qt: "是(Y)" becomes "是(&Y)".
QString button_caption(const MessageButton& button) {
    QString caption = to_qt(button.caption);
    if (button.accelerator != '\0') {
        const QString key = QStringLiteral("(") + QChar(button.accelerator) + QStringLiteral(")");
        caption.replace(key,
                        QStringLiteral("(&") + QChar(button.accelerator) + QStringLiteral(")"));
    }
    return caption;
}

QMessageBox::Icon icon_of(MessageFlags flags) {
    switch (flags & message_icon_mask) {
    case message_icon_error:
        return QMessageBox::Critical;
    case message_icon_question:
        return QMessageBox::Question;
    case message_icon_warning:
        return QMessageBox::Warning;
    case message_icon_information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

// Qt's places are layout pixels already: it scales them itself.
Point QtHooks::pointer_position(const OpenWindow&) {
    const QPoint pointer = QCursor::pos();
    return {pointer.x(), pointer.y()};
}

std::optional<std::size_t> QtHooks::show_menu(OpenWindow& window, const std::vector<Text>& captions,
                                              MenuMode mode, MenuCorner corner) {
    QMenu menu;
    std::map<QAction*, std::size_t> items;
    for (std::size_t at = 0; at < captions.size(); ++at) {
        items[menu.addAction(to_qt(captions[at]))] = at;
    }
    QPoint place(corner.x, corner.y);
    if (mode == MenuMode::tray) {
        QWidget* widget = native(window).widget;
        if (widget->isVisible()) {
            widget->raise();
            widget->activateWindow();
        }
        // The corner is the menu's top-right one.
        place.rx() -= menu.sizeHint().width();
    }
    QAction* chosen = menu.exec(place);
    const auto it = items.find(chosen);
    return it == items.end() ? std::nullopt : std::optional<std::size_t>(it->second);
}

MessageAnswer QtHooks::show_message_box(const Text& text, MessageFlags flags, const Text& caption) {
    QMessageBox box(icon_of(flags), to_qt(caption), to_qt(text), QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    const MessageButtons& group = message_buttons(flags);
    std::map<QAbstractButton*, MessageAnswer> answers;
    QPushButton* escape = nullptr;
    for (const MessageButton& button : group) {
        // Roles keep the buttons in the table's order, left to right.
        QPushButton* made = box.addButton(button_caption(button), QMessageBox::ActionRole);
        answers[made] = button.answer;
        if (button.answer == default_answer(flags)) {
            box.setDefaultButton(made);
        }
        if (group.escape == button.answer) {
            escape = made;
        }
    }
    Qt::WindowFlags frame = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    EscapeGuard guard;
    if (escape) {
        box.setEscapeButton(escape);
        frame |= Qt::WindowCloseButtonHint;
    } else {
        box.installEventFilter(&guard);
    }
    // A caption, and a close button only where Esc answers; no minimise or
    // maximise box.
    box.setWindowFlags(frame);
    // No owner, and modal for the whole program.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    const auto chosen = answers.find(box.clickedButton());
    return chosen != answers.end() ? chosen->second : default_answer(flags);
}

void show_fatal_stop_box(const std::string& caption, const std::string& message) {
    QMessageBox box(QMessageBox::Critical, to_qt(caption), to_qt(message), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace zorvane::ui::qt
