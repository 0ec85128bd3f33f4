#pragma once

// The Qt widgets a window is built of. They only report what happened; the
// layer decides which handler runs and when.

#include "core/edit_rules.h"
#include "ui/window_definition.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>
#include <string_view>

namespace zorvane::ui::qt {

enum class WidgetEvent {
    double_clicked,
    right_button,
    close_requested,
    moved,
    state_changed,
    painted,
};

using Reporter = std::function<void(WidgetEvent)>;

// Draws a picture into rect the way fit says; a null picture draws nothing.
void draw_picture(QPainter& painter, const QRect& rect, const QPixmap& picture, PictureFit fit);

class LayerWindow final : public QWidget {
public:
    LayerWindow(Reporter report, bool drag_by_body, bool ellipse);

    void set_background(QPixmap picture, PictureFit fit);
    bool drag_by_body() const { return drag_by_body_; }
    // Moving by the body: a left press anywhere on the window or one of its
    // labels grabs it, as if its caption had been grabbed.
    void begin_drag(const QPointF& global);
    void continue_drag(const QPointF& global, Qt::MouseButtons buttons);
    void end_drag() { dragging_ = false; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Reporter report_;
    bool drag_by_body_;
    bool ellipse_;
    QPixmap background_;
    PictureFit background_fit_ = PictureFit::top_left;
    bool dragging_ = false;
    QPoint drag_offset_;
};

// A label shows its text as plain text over its picture. It takes the mouse
// only for the events it has handlers for; the rest fall through to the
// window, as they do for a static control.
class LayerLabel final : public QLabel {
public:
    LayerLabel(LayerWindow* window, Reporter report, bool reports_double_click,
               bool reports_right_button);
    void set_picture(QPixmap picture, PictureFit fit);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    LayerWindow* window_;
    Reporter report_;
    bool reports_double_click_;
    bool reports_right_button_;
    QPixmap picture_;
    PictureFit fit_ = PictureFit::top_left;
};

// An edit box that drops typed characters its rule refuses and reports when
// the focus leaves it (the layer then gives it its rule's normal form).
// Pasted text passes unfiltered but is cut to the room the length limit
// leaves; text set by the program passes whole, however long.
//
// Until the user changes what the box shows, it has no text of its own: the
// layer reads back the very bytes it gave, so a page field that does not
// decode (a lone lead byte, "\xff\xfe") or is longer than a line edit likes
// comes back unaltered, and a field nobody edited is saved as it was read.
// Showing only the first part of a longer text, the box is read-only until
// an edit replaces all of it (see NativeHooks::show_edit_text).
class LayerEdit final : public QLineEdit {
public:
    LayerEdit(QWidget* parent, core::InputRule rule, std::function<void()> focus_left);
    // Shows a text the program set: whole, or the first part of a longer one.
    void show_program_text(std::string_view text, bool whole);
    // What the box holds, as GBK bytes, once the user has changed what the
    // program set; none before.
    std::optional<Text> edited_text() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The part of typed that the box keeps, given the room left.
    QString accepted(const QString& typed) const;
    // After the user changed the text: cuts what was inserted to the room left.
    void limit_insertion(const QString& edited);
    // Whether the box shows part of the program's text and the user is
    // about to replace all of it.
    bool replaces_part(bool edits) const;
    // Lets the edit that replaces the part shown through; the box is the
    // user's once it changed anything, else it stays read-only.
    template <typename Edit>
    void replace_part(Edit edit);

    core::InputRule rule_;
    std::function<void()> focus_left_;
    QString before_;
    // What the program's text showed as, while the box shows it.
    QString program_shown_;
    bool program_text_shown_ = true;
    // Only the first part of the program's text is shown.
    bool shows_part_ = false;
};

} // namespace zorvane::ui::qt
