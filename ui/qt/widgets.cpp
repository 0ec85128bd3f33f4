/*
 * Implements the Qt widgets a window is built of: a top-level window, labels on it and edit boxes.
 * The window and its labels turn Qt events into WidgetEvent reports through a Reporter callback,
 * and both paint their pictures through draw_picture. When the window drags by its body, a label
 * forwards left presses, moves and releases to the window's begin_drag, continue_drag and
 * end_drag, so the drag state lives only in the window. The edit box filters typed and
 * input-method text through its rule, cuts user insertions to the rule's length limit, and tracks
 * whether it still shows exactly what the program set, so edited_text returns nothing until the
 * user changes it.
 */
#include "ui/qt/widgets.h"

#include "ui/native_layer.h"
#include "ui/qt/qt_text.h"

#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <limits>

namespace zorvane::ui::qt {

void draw_picture(QPainter& painter, const QRect& rect, const QPixmap& picture, PictureFit fit) {
    if (picture.isNull()) {
        return;
    }
    switch (fit) {
    case PictureFit::top_left:
        painter.drawPixmap(rect.topLeft(), picture);
        break;
    case PictureFit::tiled:
        painter.drawTiledPixmap(rect, picture);
        break;
    case PictureFit::centred: {
        // Scaled down proportionally when larger, never up.
        QPixmap shown = picture;
        // For example, a 200×100 picture in a 100×100 rect scales to 100×50 and is drawn 25 pixels
        // down; a 50×50 one stays as it is, with 25-pixel margins on every side.
        if (shown.width() > rect.width() || shown.height() > rect.height()) {
            shown = shown.scaled(rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        painter.drawPixmap(rect.x() + (rect.width() - shown.width()) / 2,
                           rect.y() + (rect.height() - shown.height()) / 2, shown);
        break;
    }
    case PictureFit::stretched:
        painter.drawPixmap(rect, picture);
        break;
    }
}

LayerWindow::LayerWindow(Reporter report, bool drag_by_body, bool ellipse)
    : report_(std::move(report))
    , drag_by_body_(drag_by_body)
    , ellipse_(ellipse) {}

void LayerWindow::set_background(QPixmap picture, PictureFit fit) {
    background_ = std::move(picture);
    background_fit_ = fit;
    update();
}

void LayerWindow::begin_drag(const QPointF& global) {
    dragging_ = true;
    // The offset is the grab point relative to the window's origin. With the window at (100,100)
    // and a press at (130,110), the offset is (30,10); a move to (230,210) then places the window
    // at (200,200), keeping the grabbed point under the cursor.
    drag_offset_ = global.toPoint() - pos();
}

void LayerWindow::continue_drag(const QPointF& global, Qt::MouseButtons buttons) {
    // A move that arrives without the left button held ends any drag, so a release that was never
    // seen does not leave the window stuck to the cursor.
    if (!dragging_ || !(buttons & Qt::LeftButton)) {
        dragging_ = false;
        return;
    }
    const QPoint target = global.toPoint() - drag_offset_;
    // Only a real change of position calls move, which in turn brings moveEvent and its moved
    // report.
    if (target != pos()) {
        move(target);
    }
}

bool LayerWindow::event(QEvent* event) {
    // The base class handles the event first, so the Show report comes after Qt has processed the
    // show.
    const bool handled = QWidget::event(event);
    // The window manager's frame becomes known only after the window is
    // shown; the layer then fits the client area into the outer size.
    if (event->type() == QEvent::Show) {
        report_(WidgetEvent::moved);
    }
    return handled;
}

void LayerWindow::closeEvent(QCloseEvent* event) {
    // The layer destroys the window itself, after the will-be-destroyed handler.
    event->ignore();
    report_(WidgetEvent::close_requested);
}

void LayerWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    report_(WidgetEvent::moved);
}

void LayerWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        report_(WidgetEvent::state_changed);
    }
}

void LayerWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (ellipse_) {
        // The elliptical mask depends on the current size, so it is rebuilt on every resize.
        setMask(QRegion(rect(), QRegion::Ellipse));
    }
    // A resize is reported as moved too, so size and position changes reach the layer through one
    // event.
    report_(WidgetEvent::moved);
}

void LayerWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        report_(WidgetEvent::right_button);
    } else if (event->button() == Qt::LeftButton && drag_by_body_) {
        begin_drag(event->globalPosition());
    }
    event->accept();
}

void LayerWindow::mouseMoveEvent(QMouseEvent* event) {
    continue_drag(event->globalPosition(), event->buttons());
    event->accept();
}

void LayerWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        end_drag();
    }
    event->accept();
}

void LayerWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    // A right double-click is a second right press.
    if (event->button() == Qt::LeftButton) {
        report_(WidgetEvent::double_clicked);
    } else if (event->button() == Qt::RightButton) {
        report_(WidgetEvent::right_button);
    }
    event->accept();
}

void LayerWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!background_.isNull()) {
        QPainter painter(this);
        draw_picture(painter, rect(), background_, background_fit_);
    }
    // Painted is reported on every paint, with or without a background.
    report_(WidgetEvent::painted);
}

LayerLabel::LayerLabel(LayerWindow* window, Reporter report, bool reports_double_click,
                       bool reports_right_button)
    : QLabel(window)
    , window_(window)
    , report_(std::move(report))
    , reports_double_click_(reports_double_click)
    , reports_right_button_(reports_right_button) {
    // Names come from the network: "<b>" is shown as the characters it is.
    setTextFormat(Qt::PlainText);
    // With no text interaction, the label does not consume mouse events for selection, so the ones
    // its handlers ignore reach the window.
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void LayerLabel::set_picture(QPixmap picture, PictureFit fit) {
    picture_ = std::move(picture);
    fit_ = fit;
    update();
}

void LayerLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && reports_right_button_) {
        report_(WidgetEvent::right_button);
        event->accept();
    } else if (event->button() == Qt::LeftButton && window_->drag_by_body()) {
        window_->begin_drag(event->globalPosition());
        event->accept();
    } else {
        // An ignored event propagates to the parent window. A right press on a label that has no
        // right-button handler thus reports the window's right_button.
        event->ignore();
    }
}

void LayerLabel::mouseMoveEvent(QMouseEvent* event) {
    if (window_->drag_by_body()) {
        window_->continue_drag(event->globalPosition(), event->buttons());
        event->accept();
    } else {
        event->ignore();
    }
}

void LayerLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (window_->drag_by_body() && event->button() == Qt::LeftButton) {
        window_->end_drag();
        event->accept();
    } else {
        event->ignore();
    }
}

void LayerLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && reports_double_click_) {
        report_(WidgetEvent::double_clicked);
        event->accept();
    } else if (event->button() == Qt::RightButton && reports_right_button_) {
        report_(WidgetEvent::right_button);
        event->accept();
    } else {
        event->ignore();
    }
}

void LayerLabel::paintEvent(QPaintEvent* event) {
    if (!picture_.isNull()) {
        QPainter painter(this);
        draw_picture(painter, rect(), picture_, fit_);
    }
    // The picture is painted first so that QLabel's text is drawn over it.
    QLabel::paintEvent(event);
}

LayerEdit::LayerEdit(QWidget* parent, core::InputRule rule, std::function<void()> focus_left)
    : QLineEdit(parent)
    , rule_(rule)
    , focus_left_(std::move(focus_left)) {
    // A white base and black text are set regardless of the style's palette.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
    // The rule's limit is kept below, for the user's edits only; a line
    // edit's own limit would cut what the program sets.
    setMaxLength(std::numeric_limits<int>::max());
    if (core::length_limit(rule_) > 0) {
        // textEdited fires for user edits, not for setText, so only the user's insertions are cut.
        // The textChanged handler records every resulting text in before_, including the cut text
        // this slot sets.
        connect(this, &QLineEdit::textEdited, this, &LayerEdit::limit_insertion);
        connect(this, &QLineEdit::textChanged, this,
                [this](const QString& text) { before_ = text; });
    }
}

void LayerEdit::limit_insertion(const QString& edited) {
    const qsizetype limit = core::length_limit(rule_);
    // There is nothing to cut when the text fits the limit or the edit did not make it longer.
    if (edited.size() <= limit || edited.size() <= before_.size()) {
        return;
    }
    // What was inserted lies between the parts the edit left unchanged.
    qsizetype head = 0;
    // head is the length of the common prefix and tail the common suffix, which is bounded so it
    // never overlaps head within before_. With limit 5, before "abcd" and edited "abXYZcd": head
    // 2, tail 2, room 1, inserted 3, so the box keeps "abXcd" with the cursor at 3.
    while (head < before_.size() && edited[head] == before_[head]) {
        ++head;
    }
    qsizetype tail = 0;
    while (tail < before_.size() - head &&
           edited[edited.size() - 1 - tail] == before_[before_.size() - 1 - tail]) {
        ++tail;
    }
    // Room is clamped at zero when the unchanged parts already exceed the limit, as after a long
    // program text.
    const qsizetype room = std::max<qsizetype>(0, limit - head - tail);
    const qsizetype inserted = edited.size() - head - tail;
    const QString kept =
        edited.left(head) + edited.mid(head, std::min(room, inserted)) + edited.right(tail);
    setText(kept);
    setCursorPosition(static_cast<int>(head + std::min(room, inserted)));
}

QString LayerEdit::accepted(const QString& typed) const {
    if (rule_ == core::InputRule::any) {
        return typed;
    }
    const int limit = core::length_limit(rule_);
    // Room is the limit minus the text that survives the selection being replaced. With limit 8, 6
    // characters shown and 2 selected, room is 4. With no limit, room equals the typed length, so
    // only the rule filters.
    qsizetype room = limit > 0 ? limit - (text().size() - selectedText().size()) : typed.size();
    QString kept;
    for (const QChar character : typed) {
        if (room <= 0) {
            break;
        }
        if (accepts_typed_character(rule_, from_qt(QString(character)))) {
            kept += character;
            --room;
        }
    }
    return kept;
}

bool LayerEdit::replaces_part(bool edits) const {
    return shows_part_ && edits && hasSelectedText() && selectedText().size() == text().size();
}

template <typename Edit>
void LayerEdit::replace_part(Edit edit) {
    // Clearing the modified flag first makes isModified afterwards tell whether this key changed
    // anything. Read-only is lifted just for that one edit.
    setModified(false);
    setReadOnly(false);
    edit();
    if (isModified()) {
        shows_part_ = false;
        program_text_shown_ = false;
    } else {
        setReadOnly(true);
    }
}

void LayerEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    const bool is_character = !typed.isEmpty() && typed.front().isPrint() &&
                              !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // If any part of the key's text is refused or cut, the whole key is dropped, not the part that
    // passed.
    if (is_character && accepted(typed) != typed) {
        // Dropped, like a refused WM_CHAR; editing keys never get here.
        event->accept();
        return;
    }
    // Only keys that can change the text may replace a partly shown program text; navigation keys
    // pass straight through.
    const bool edits = is_character || event->key() == Qt::Key_Backspace ||
                       event->key() == Qt::Key_Delete || event->matches(QKeySequence::Paste) ||
                       event->matches(QKeySequence::Cut);
    if (replaces_part(edits)) {
        replace_part([this, event] { QLineEdit::keyPressEvent(event); });
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LayerEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString kept = accepted(event->commitString());
    if (kept == event->commitString()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // The event is rebuilt with the same preedit and attributes, so composition goes on; only the
    // committed text is narrowed.
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
}

void LayerEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    focus_left_();
}

void LayerEdit::show_program_text(std::string_view text, bool whole) {
    // The program's bytes are kept in Qt form so that edited_text can tell later whether the box
    // still shows them.
    program_shown_ = to_qt(text);
    program_text_shown_ = true;
    shows_part_ = !whole;
    setReadOnly(shows_part_);
    // setText does not emit textEdited, so the length limit never cuts program text.
    setText(program_shown_);
}

std::optional<Text> LayerEdit::edited_text() const {
    const QString shown = text();
    // Once the program has set a text, a box whose text equals it still reports nothing, even if
    // the user typed it back to the same text. After replace_part clears program_text_shown_, any
    // text is returned.
    if (program_text_shown_ && shown == program_shown_) {
        return std::nullopt;
    }
    return from_qt(shown);
}

} // namespace zorvane::ui::qt
