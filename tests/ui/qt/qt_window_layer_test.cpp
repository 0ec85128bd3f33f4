// The real window layer on Qt's offscreen platform. It joins the window
// layers' shared suite through the driver below, which works the real widgets
// with synthetic input; the tests here are about what only the Qt layer has.
// Texts given to the layer are GBK bytes, written as escapes here because
// this file's literals are UTF-8.

#include "core/encoding.h"
#include "core/fatal_stop.h"
#include "main_window/controls.h"
#include "main_window/description.h"
#include "tests/ui/conformance/window_layer_conformance.h"
#include "tests/ui/widest_figures.h"
#include "ui/label_space.h"
#include "ui/qt/qt_hooks.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/qt_window_layer.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// Fontconfig keeps its caches until the process ends; that is not ours.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this function by its name when it starts. Each newline-ended line of the
    // returned text is one suppression, and this one drops any leak whose stack passes through the
    // fontconfig shared library.
    return "leak:libfontconfig.so\n";
}

namespace zorvane::ui {
namespace {

using namespace std::chrono_literals;
using qt::QtWindowLayer;

// Every fixture and the driver call this first, because no widget can be made before a
// QApplication exists. The function-local statics make the first call build the application and
// every later call return that same one. argc and argv are static because QApplication keeps
// referring to them for its whole life.
QApplication& application() {
    static int argc = 1;
    static char name[] = "ui_qt_test";
    static char* argv[] = {name, nullptr};
    // The platform plugin is chosen while QApplication is being built, so the variable must be set
    // before the first call reaches the constructor. It is set only when empty, so a platform the
    // caller chose keeps priority.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Never destroyed: at exit Qt's own globals may already be gone.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// qobject_cast gives null when the handle is null or is not a Widget. Callers rely on this to tell
// control kinds apart, as shown_text does by trying one widget class after another.
template <typename Widget = QWidget>
Widget* native(const QtWindowLayer& layer, const ControlRef& ref) {
    return qobject_cast<Widget*>(static_cast<QObject*>(layer.native_handle(ref)));
}

// What a widget shows, as the characters drawn: markup is drawn as text
// unless the widget shows plain text.
Text drawn_text(const QString& text, Qt::TextFormat format) {
    // With AutoText, markup is drawn as markup only when Qt guesses it is rich text. For example,
    // "<b>5</b>" with AutoText gives "5" through the document, while with PlainText it is returned
    // as the seven characters "<b>5</b>".
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text))) {
        return qt::from_qt(text);
    }
    QTextDocument document;
    document.setHtml(text);
    return qt::from_qt(document.toPlainText());
}

// Every '&' is removed, so "&OK" compares as "OK". A doubled "&&" leaves nothing behind rather
// than one '&'.
Text without_mnemonic(QString caption) {
    return qt::from_qt(caption.remove(QLatin1Char('&')));
}

// Works the Qt layer's real widgets: mouse and keys through QTest, the tray
// through its activation signal, boxes and menus found while they are open.
class QtDriver final : public LayerDriver {
public:
    // The 5 ms watch timer is only set up here. answer_next_message and choose_next_menu start it,
    // and watch() stops it once neither request is pending.
    QtDriver() {
        application();
        layer_ = std::make_unique<QtWindowLayer>();
        // The suite's desktop has a notification area, as Windows always has.
        layer_->override_tray_available(true);
        clock_.start();
        QObject::connect(&watch_, &QTimer::timeout, [this] { watch(); });
        watch_.setInterval(5);
    }
    // The watch is stopped before the layer goes, so no tick can look at a layer being torn down.
    // Flushing DeferredDelete then destroys any objects the layer handed to deleteLater, before
    // the next test builds its own.
    ~QtDriver() override {
        watch_.stop();
        layer_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    WindowLayer& layer() override { return *layer_; }

    // A nested event loop runs for ms milliseconds and handles everything, timers included.
    // block() by contrast leaves events waiting.
    void idle(std::int64_t ms) override {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Three passes are made so that events posted by handlers run in one pass are delivered in the
    // next. No pass waits for a timer to fall due.
    void settle() override {
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // The thread sleeps without touching the event loop. Input and timer ticks that fall due
    // meanwhile pile up and are handled only at the next settle() or idle(), which is how the
    // suite stands in for a busy window.
    void block(std::int64_t ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    // Milliseconds since this driver was built.
    std::int64_t now() override { return clock_.elapsed(); }

    // focus_edit has already activated the window, given the box focus and put the cursor at the
    // end, so the keys append. The result is false when the control is not a visible line edit or
    // its window could not be made active.
    bool type(const ControlRef& box, std::string_view text) override {
        QLineEdit* edit = focus_edit(box);
        if (!edit) {
            return false;
        }
        type_keys(edit, text);
        return true;
    }
    bool replace(const ControlRef& box, std::string_view text) override {
        QLineEdit* edit = focus_edit(box);
        if (!edit) {
            return false;
        }
        // Typing over a selection replaces it. For empty text, one Backspace deletes the
        // selection, so the box ends up empty.
        edit->selectAll();
        if (text.empty()) {
            QTest::keyClick(edit, Qt::Key_Backspace);
        } else {
            type_keys(edit, text);
        }
        return true;
    }
    // Each UTF-16 unit of the converted text is sent on its own. For example, "a1" is sent as two
    // keyClicks, while a CJK character is sent as one press/release pair with key 0 and the
    // character as the event's text.
    static void type_keys(QLineEdit* edit, std::string_view text) {
        for (const QChar character : qt::to_qt(text)) {
            if (character.unicode() < 0x80) {
                QTest::keyClick(edit, character.toLatin1());
                continue;
            }
            // A character no key of the test's keyboard has: as an input
            // method commits it, one key event carrying the text.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
            QApplication::sendEvent(edit, &release);
        }
    }
    // The result says only whether the box was found. Whether the box took the pasted text is left
    // for the test to check through its contents.
    bool paste(const ControlRef& box, std::string_view text) override {
        QLineEdit* edit = focus_edit(box);
        if (edit) {
            QGuiApplication::clipboard()->setText(qt::to_qt(text));
            // The keys, which a read-only box refuses; QLineEdit::paste() would not.
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        }
        return edit != nullptr;
    }
    // Since focus_edit leaves the cursor at the end, count Backspaces remove the last count
    // characters. A count of zero or less sends nothing, yet still returns true when the box
    // exists.
    bool erase(const ControlRef& box, int count) override {
        QLineEdit* edit = focus_edit(box);
        for (int i = 0; edit && i < count; ++i) {
            QTest::keyClick(edit, Qt::Key_Backspace);
        }
        return edit != nullptr;
    }
    // Taking the focus away makes Qt send the box a focus-out event, so whatever the layer does
    // when a box is left runs now.
    void leave(const ControlRef& box) override {
        if (QWidget* widget = native(*layer_, box)) {
            widget->clearFocus();
        }
    }
    // QTest clicks at the button's centre by default. The button must be visible and its window
    // active, because a click on an inactive window is refused here rather than sent.
    bool click(const ControlRef& control) override {
        auto* button = native<QAbstractButton>(*layer_, control);
        if (!button || !button->isVisible() || !activate(control.window)) {
            return false;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    // The events are posted, not sent, so nothing happens until the event loop next runs. This
    // lets a test queue a click while the layer is held in block(). The release carries no
    // buttons, since none stays held after it.
    void queue_click(const ControlRef& control) override {
        auto* button = native<QAbstractButton>(*layer_, control);
        ASSERT_NE(button, nullptr);
        const QPointF centre = QRectF(button->rect()).center();
        const QPointF global = button->mapToGlobal(centre);
        QCoreApplication::postEvent(button,
                                    new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                    Qt::LeftButton, Qt::LeftButton, {}));
        QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre,
                                                            global, Qt::LeftButton, {}, {}));
    }
    // point_of picks the spot: a bare window is clicked near its bottom-right corner, away from
    // its controls, and a control is clicked at its middle.
    bool double_click(const ControlRef& target) override {
        QWidget* widget = native(*layer_, target);
        if (!widget || !widget->isVisible()) {
            return false;
        }
        QTest::mouseDClick(widget, Qt::LeftButton, {}, point_of(target, widget));
        return true;
    }
    // Press and release go to the same point, as a real right click would.
    bool right_button(const ControlRef& target) override {
        QWidget* widget = native(*layer_, target);
        if (!widget || !widget->isVisible()) {
            return false;
        }
        QTest::mousePress(widget, Qt::RightButton, {}, point_of(target, widget));
        QTest::mouseRelease(widget, Qt::RightButton, {}, point_of(target, widget));
        return true;
    }
    bool press_escape(const WindowId& window) override { return press(window, Qt::Key_Escape); }
    bool press_tab(const WindowId& window) override { return press(window, Qt::Key_Tab); }
    // settle() first applies any focus change still queued. The keys then go to whichever line
    // edit holds focus, and the result is false when focus is on something else or on nothing.
    bool type_at_focus(std::string_view text) override {
        settle();
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!edit) {
            return false;
        }
        QTest::keyClicks(edit, qt::to_qt(text));
        return true;
    }
    bool close(const WindowId& window) override {
        QWidget* widget = native(*layer_, {window, {}});
        if (!widget || !widget->isVisible()) {
            return false;
        }
        // What the window manager's close button asks for.
        widget->close();
        return true;
    }
    // The offscreen platform has no real tray, so the icon's activated signal is emitted directly,
    // which is where the layer listens. apart keeps actions distinct: with a 400 ms double-click
    // interval it is 450, and if the last action was 100 ms ago the call first waits 350 ms.
    void tray(const WindowId& window, TrayAction action) override {
        auto* icon = static_cast<QSystemTrayIcon*>(layer_->native_tray_icon(window));
        ASSERT_NE(icon, nullptr);
        // Separate actions of the user, not one quick double-click.
        const qint64 apart = QApplication::doubleClickInterval() + 50;
        if (last_tray_.isValid() && last_tray_.elapsed() < apart) {
            QTest::qWait(static_cast<int>(apart - last_tray_.elapsed()));
        }
        switch (action) {
        case TrayAction::click:
            emit icon->activated(QSystemTrayIcon::Trigger);
            break;
        // A double-click is sent as three signals in one burst: Trigger, DoubleClick, Trigger.
        case TrayAction::double_click:
            emit icon->activated(QSystemTrayIcon::Trigger);
            emit icon->activated(QSystemTrayIcon::DoubleClick);
            emit icon->activated(QSystemTrayIcon::Trigger);
            break;
        case TrayAction::right_click:
            emit icon->activated(QSystemTrayIcon::Context);
            break;
        }
        // The gap to the next action is measured from the end of this one.
        last_tray_.start();
    }

    // Invalidating box_seen_ makes the open time count from when the next box is first seen, not
    // from a box answered earlier.
    void answer_next_message(BoxResponse response, std::int64_t open_ms) override {
        box_response_ = std::move(response);
        box_open_ms_ = open_ms;
        box_seen_.invalidate();
        watch_.start();
    }
    std::optional<ShownMessage> last_message() override { return last_message_; }
    // A nullopt caption still counts as a request, meaning "close the menu choosing nothing". That
    // is why menu_pending_ exists alongside menu_choice_.
    void choose_next_menu(std::optional<Text> caption, std::int64_t open_ms) override {
        menu_choice_ = std::move(caption);
        menu_pending_ = true;
        menu_open_ms_ = open_ms;
        menu_seen_.invalidate();
        watch_.start();
    }
    std::optional<ShownMenu> last_menu() override { return last_menu_; }
    void set_cursor(int x, int y) override { QCursor::setPos(x, y); }

    // The controls of the window are searched for the one whose widget holds focus. The result is
    // nullopt when nothing has focus, when the window itself or another window has it, or when the
    // window is not open.
    std::optional<Text> focus(const WindowId& window) override {
        settle();
        const QWidget* focused = QApplication::focusWidget();
        const OpenWindow* open = layer_->find_window(window);
        if (!focused || !open) {
            return std::nullopt;
        }
        for (const auto& [name, control] : open->controls) {
            if (native(*layer_, {window, name}) == focused) {
                return name;
            }
        }
        return std::nullopt;
    }
    std::optional<DriverRect> window_rect(const WindowId& window) override {
        QWidget* widget = native(*layer_, {window, {}});
        if (!widget) {
            return std::nullopt;
        }
        // frameGeometry includes any window frame, so x and y are the outer corner rather than the
        // client area.
        const QRect outer = widget->frameGeometry();
        return DriverRect{outer.x(), outer.y(), outer.width(), outer.height()};
    }
    int screen_height() override { return QGuiApplication::primaryScreen()->geometry().height(); }
    // Buttons are tried first, then line edits, then labels, and any other kind gives nullopt. A
    // check box is a QAbstractButton, so it is read through its caption with mnemonics removed.
    std::optional<Text> shown_text(const ControlRef& label) override {
        if (auto* button = native<QAbstractButton>(*layer_, label)) {
            return without_mnemonic(button->text());
        }
        if (auto* edit = native<QLineEdit>(*layer_, label)) {
            return qt::from_qt(edit->text());
        }
        auto* shown = native<QLabel>(*layer_, label);
        if (!shown) {
            return std::nullopt;
        }
        return drawn_text(shown->text(), shown->textFormat());
    }
    std::optional<Text> tray_tip(const WindowId& window) override {
        auto* icon = static_cast<QSystemTrayIcon*>(layer_->native_tray_icon(window));
        if (!icon) {
            return std::nullopt;
        }
        return qt::from_qt(icon->toolTip());
    }
    std::optional<ShownLabel> shown_label(const ControlRef& label) override {
        auto* shown = native<QLabel>(*layer_, label);
        if (!shown) {
            return std::nullopt;
        }
        // The size is the pixel size of the font Qt actually resolved. The advance is measured
        // over the label's raw text, markup included if there is any.
        const QRect place = shown->geometry();
        return ShownLabel{{place.x(), place.y(), place.width(), place.height()},
                          QFontInfo(shown->font()).pixelSize(),
                          QFontMetrics(shown->font()).horizontalAdvance(shown->text())};
    }
    // As a session that ends tells a program on Linux.
    void end_session() override { ::raise(SIGTERM); }
    void exit_if_ended() override {}

    QtWindowLayer& qt_layer() { return *layer_; }

private:
    // A key on the active window, where the keyboard focus is.
    bool press(const WindowId& window, Qt::Key key) {
        // The key goes to the focused widget, or to the window itself when no widget has focus.
        // This is the same target a real keyboard would reach on the active window.
        if (!activate(window)) {
            return false;
        }
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : native(*layer_, {window, {}}), key);
        return true;
    }

    // Both calls are made because either alone may not mark the window active on the offscreen
    // platform. The wait gives up after 2000 ms, and on timeout the caller's action is not
    // performed.
    bool activate(const WindowId& window) {
        QWidget* widget = native(*layer_, {window, {}});
        if (!widget || !widget->isVisible()) {
            return false;
        }
        if (!widget->isActiveWindow()) {
            widget->activateWindow();
            QApplication::setActiveWindow(widget);
            return QTest::qWaitForWindowActive(widget, 2000);
        }
        return true;
    }

    // end(false) moves the cursor to the end without selecting anything. type and erase depend on
    // this to append and to delete from the end.
    QLineEdit* focus_edit(const ControlRef& box) {
        auto* edit = native<QLineEdit>(*layer_, box);
        if (!edit || !edit->isVisible() || !activate(box.window)) {
            return nullptr;
        }
        edit->setFocus();
        edit->end(false);
        return edit;
    }

    // The window's body: a point near its bottom-right corner, where no
    // control lies; a control: its middle.
    static QPoint point_of(const ControlRef& target, const QWidget* widget) {
        // For a 100 by 100 window the point is (90, 90). For a 60 by 20 control it is its centre,
        // (29, 9), as QRect::center rounds toward the top-left.
        if (target.control.empty()) {
            return {widget->width() - 10, widget->height() - 10};
        }
        return widget->rect().center();
    }

    // Notes when a box or menu was first seen open; true once it has been
    // open for open_ms.
    static bool open_for(QElapsedTimer& seen, std::int64_t open_ms) {
        // The first call with an invalid timer starts it, so the time counts from when the box or
        // menu was first seen. With open_ms 0 the answer comes on that same tick. With 300 it
        // comes on the first 5 ms tick at least 300 ms later.
        if (!seen.isValid()) {
            seen.start();
        }
        return seen.elapsed() >= open_ms;
    }

    // Both the modal box and the popup menu are checked on every tick, each only while a request
    // for it is pending. answer() clears box_response_ and choose() clears menu_pending_, so the
    // timer stops once both are served.
    void watch() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box_response_ && box && open_for(box_seen_, box_open_ms_)) {
            answer(*box);
        }
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu_pending_ && menu && open_for(menu_seen_, menu_open_ms_)) {
            choose(*menu);
        }
        if (!box_response_ && !menu_pending_) {
            watch_.stop();
        }
    }

    void answer(QMessageBox& box) {
        // The response is taken out before anything is clicked. A watch tick that runs while the
        // click is being handled, or a box that the click opens, then finds no pending answer.
        const BoxResponse response = *std::exchange(box_response_, std::nullopt);
        // The box is recorded before it is answered, so last_message reports it even when no
        // button matches.
        ShownMessage shown{
            qt::from_qt(box.windowTitle()), drawn_text(box.text(), box.textFormat()), {}};
        for (QAbstractButton* button : box.buttons()) {
            shown.buttons.push_back(without_mnemonic(button->text()));
        }
        last_message_ = shown;
        // A button is found by comparing its caption, with mnemonics removed, to the caption of
        // the answer asked for. When none matches, the failure is recorded and done(0) closes the
        // box so the test does not hang inside it.
        if (response.button) {
            for (QAbstractButton* button : box.buttons()) {
                if (without_mnemonic(button->text()) == caption_of(*response.button)) {
                    button->click();
                    return;
                }
            }
            ADD_FAILURE() << "the box has no button for answer "
                          << static_cast<int>(*response.button);
            box.done(0);
            return;
        }
        // Keys are pressed in order. A letter maps from Key_A, so 'Y' gives Key_A + 24, which is
        // Key_Y. Pressing stops once the box hides or one of its buttons is shown held down, since
        // later keys would reach a box already closing.
        for (const auto& [key, letter] : response.keys) {
            const Qt::Key pressed = key == BoxKey::enter    ? Qt::Key_Return
                                    : key == BoxKey::escape ? Qt::Key_Escape
                                                            : Qt::Key(Qt::Key_A + (letter - 'A'));
            QTest::keyClick(&box, pressed);
            const auto buttons = box.buttons();
            const bool closing =
                !box.isVisible() || std::any_of(buttons.begin(), buttons.end(),
                                                [](QAbstractButton* b) { return b->isDown(); });
            if (closing) {
                return;
            }
        }
    }

    // Every button group from message_ok through message_retry_cancel is searched, and the first
    // button with this answer gives its caption. When no group has the answer, the result is an
    // empty Text.
    static Text caption_of(MessageAnswer answer) {
        for (MessageFlags group = message_ok; group <= message_retry_cancel; ++group) {
            for (const MessageButton& button : message_buttons(group)) {
                if (button.answer == answer) {
                    return Text(button.caption);
                }
            }
        }
        return {};
    }

    // menu_pending_ is cleared first, so watch() does not choose in the same menu again. right is
    // made exclusive: QRect::right() is left + width - 1, so a menu at x 10 that is 80 wide gives
    // 90. Captions are compared unchanged, and since the loop does not break, the last matching
    // item wins.
    void choose(QMenu& menu) {
        menu_pending_ = false;
        ShownMenu shown;
        const QRect place = menu.geometry();
        shown.left = place.left();
        shown.top = place.top();
        shown.right = place.right() + 1;
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions()) {
            shown.items.push_back(qt::from_qt(action->text()));
            if (menu_choice_ && qt::from_qt(action->text()) == *menu_choice_) {
                chosen = action;
            }
        }
        last_menu_ = shown;
        // Return on the active action triggers it, as the keyboard would. Escape closes the menu
        // with nothing chosen.
        if (chosen) {
            menu.setActiveAction(chosen);
            QTest::keyClick(&menu, Qt::Key_Return);
        } else {
            QTest::keyClick(&menu, Qt::Key_Escape);
        }
    }

    std::unique_ptr<QtWindowLayer> layer_;
    QElapsedTimer clock_;
    QElapsedTimer last_tray_;
    QTimer watch_;
    std::optional<BoxResponse> box_response_;
    std::int64_t box_open_ms_ = 0;
    // Invalid until the awaited box is first seen; open_for starts it then.
    QElapsedTimer box_seen_;
    std::optional<ShownMessage> last_message_;
    std::optional<Text> menu_choice_;
    bool menu_pending_ = false;
    std::int64_t menu_open_ms_ = 0;
    // Invalid until the awaited menu is first seen; open_for starts it then.
    QElapsedTimer menu_seen_;
    std::optional<ShownMenu> last_menu_;
};

} // namespace

// The shared suite calls this to get the layer it runs against. Here that is a layer worked by a
// QtDriver, labelled "qt".
LayerUnderTest layer_under_test() {
    return layer_driven_by<QtDriver>("qt");
}

namespace {

const WindowId test_window = "test";

// Runs what is queued now (discards, held events, selected items) without
// waiting for any timer.
void handle_queue() {
    // Two passes: events posted while the first batch is delivered, such as a handler that posts
    // another, are delivered by the second.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
}

// Processes events until done() holds; the bound only stops a broken test.
template <typename Done>
bool spin_until(Done done) {
    // The bound is 2000 rounds, each up to 5 ms of event handling plus a 1 ms sleep, so a
    // condition that never holds costs at least about two seconds before false is returned.
    for (int i = 0; i < 2000 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

class QtLayerTest : public ::testing::Test {
protected:
    // Each callback appends a line to events_, so tests can check both which events came and their
    // order. The edit boxes differ only in their input rule, and the two menu items belong to the
    // menu named "tray".
    QtLayerTest() {
        application();
        layer_ = std::make_unique<QtWindowLayer>();
        definition_.id = test_window;
        definition_.title = "Zorvane";
        definition_.width = 435;
        definition_.height = 417;
        definition_.centred_at_creation = true;
        definition_.esc_closes = true;
        definition_.on_created = [this] { events_.push_back("created"); };
        definition_.on_moved = [this] { events_.push_back("moved"); };
        definition_.on_will_be_destroyed = [this] { events_.push_back("destroyed"); };
        definition_.on_tray_event = [this](TrayEvent code) {
            events_.push_back("tray " + std::to_string(static_cast<int>(code)));
        };
        ControlDefinition label = test_control(ControlKind::label, "name");
        label.text = "\xb9\xc9\xc6\xb1"; // 股票
        definition_.controls.push_back(label);
        definition_.controls.push_back(test_control(ControlKind::edit_box, "any"));
        definition_.controls.push_back(
            test_control(ControlKind::edit_box, "code", core::InputRule::stock_code));
        definition_.controls.push_back(
            test_control(ControlKind::edit_box, "shares", core::InputRule::share_count));
        definition_.controls.push_back(
            test_control(ControlKind::edit_box, "cost", core::InputRule::cost_price));
        ControlDefinition box = test_control(ControlKind::check_box, "box");
        box.on_clicked = [this] { events_.push_back("box clicked"); };
        definition_.controls.push_back(box);
        ControlDefinition open = test_control(ControlKind::menu_item, "open");
        open.text = "open";
        open.menu = "tray";
        open.on_selected = [this] { events_.push_back("open selected"); };
        definition_.controls.push_back(open);
        ControlDefinition quit = test_control(ControlKind::menu_item, "quit");
        quit.text = "quit";
        quit.menu = "tray";
        quit.on_selected = [this] { events_.push_back("quit selected"); };
        definition_.controls.push_back(quit);
    }

    // Same teardown as the driver's: the layer goes first, then the objects it left to
    // deleteLater.
    ~QtLayerTest() override {
        layer_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void open() {
        layer_->define_window(definition_);
        ASSERT_TRUE(layer_->open_window(test_window));
    }

    // This is a static_cast, not qobject_cast, so the caller must ask for the class the control
    // really is. Name {} gives the window itself.
    template <typename Widget = QWidget>
    Widget* widget(const Text& name = {}) {
        return static_cast<Widget*>(
            static_cast<QObject*>(layer_->native_handle({test_window, name})));
    }

    // The timer is added to definition_, which open() passes to define_window, so this must be
    // called before open().
    void add_timer(const Text& name, int interval, Handler handler) {
        ControlDefinition timer = test_control(ControlKind::timer, name);
        timer.interval_ms = interval;
        timer.on_periodic = std::move(handler);
        definition_.controls.push_back(timer);
    }

    std::unique_ptr<QtWindowLayer> layer_;
    WindowDefinition definition_;
    std::vector<std::string> events_;
};

TEST_F(QtLayerTest, AFixedFrameWithAMinimiseBoxIsNeitherResizableNorMaximisable) {
    open();
    QWidget* window = widget();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zorvane"));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
}

TEST_F(QtLayerTest, ColoursAndTextsReachTheWidgets) {
    open();
    const ControlRef name{test_window, "name"};
    EXPECT_EQ(widget<QLabel>("name")->text(), QStringLiteral("股票"));
    // Colours are 0x00BBGGRR. For 0x00FF8000 that means red 0x00, green 0x80 and blue 0xFF, hence
    // QColor(0, 0x80, 0xFF).
    layer_->assign_property(name, Property::label_colour, std::int64_t{green});
    EXPECT_EQ(widget("name")->palette().color(QPalette::WindowText), QColor(0, 0x80, 0));
    layer_->assign_property(name, Property::label_colour, std::int64_t{0x00FF8000});
    EXPECT_EQ(widget("name")->palette().color(QPalette::WindowText), QColor(0, 0x80, 0xFF))
        << "0x00BBGGRR, red in the low byte";

    layer_->assign_property({test_window, "any"}, Property::edit_text, Text("\xc6\xb1 12"));
    EXPECT_EQ(widget<QLineEdit>("any")->text(), QStringLiteral("票 12"));
    EXPECT_EQ(widget("any")->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(widget("any")->palette().color(QPalette::Base), QColor(Qt::white));
    // Label text given to the window's own ref sets its title.
    layer_->assign_property({test_window, ""}, Property::label_text, Text("\xb9\xc9"));
    EXPECT_EQ(widget()->windowTitle(), QStringLiteral("股"));
}

TEST_F(QtLayerTest, UndecodableBytesShowAsReplacementAndReadBackUnchanged) {
    open();
    const struct {
        const char* name;
        Text gbk;
        QString shown;
    } rows[] = {
        {"lone lead byte at the end", "A\xb9", QStringLiteral("A\uFFFD")},
        {"invalid pair",
         "\xff\xff"
         "B",
         QStringLiteral("B")},
        {"invalid byte before a valid pair", "\xff\xb9\xc9", QStringLiteral("股")},
    };
    const ControlRef name{test_window, "name"};
    // For each row, the property reads back the very bytes it was given, while the label shows the
    // undecodable part as U+FFFD next to whatever did decode.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        layer_->assign_property(name, Property::label_text, row.gbk);
        EXPECT_EQ(text_property(*layer_, name, Property::label_text), row.gbk);
        const QString shown = widget<QLabel>("name")->text();
        EXPECT_TRUE(shown.contains(row.shown)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0xFFFD))) << "never vanishes silently";
    }
}

TEST_F(QtLayerTest, PastingInsideTheCodeBoxIsCutToTheRoomLeft) {
    open();
    auto* code = widget<QLineEdit>("code");
    // The code box's rule lets these three characters in as they are.
    QGuiApplication::clipboard()->setText(QStringLiteral("1|a"));
    code->paste();
    EXPECT_EQ(code->text(), QStringLiteral("1|a"));
    // With three characters in place and the cursor after the first, "xyz" fits whole. By the
    // expectations that follow, six characters fill the box, so the next paste adds nothing.
    code->setCursorPosition(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
    code->paste();
    EXPECT_EQ(code->text(), QStringLiteral("1xyz|a"));
    code->paste();
    EXPECT_EQ(code->text(), QStringLiteral("1xyz|a")) << "no room left";
}

TEST_F(QtLayerTest, AMinimisedWindowHidesOnlyWhereATrayCanBringItBack) {
    open();
    const ControlRef window{test_window, ""};
    // State 2 is the one this test treats as minimised; the window must be minimised before it is
    // hidden.
    layer_->assign_property(window, Property::window_state, std::int64_t{2});

    layer_->override_tray_available(false);
    layer_->assign_property(window, Property::window_shown, std::int64_t{0});
    EXPECT_EQ(number_property(*layer_, window, Property::window_shown), 1)
        << "it stays minimised in the taskbar";

    layer_->override_tray_available(true);
    layer_->assign_property(window, Property::window_shown, std::int64_t{0});
    EXPECT_EQ(number_property(*layer_, window, Property::window_shown), 0);

    // Opening it restores it, which shows it.
    ASSERT_TRUE(layer_->open_window(test_window));
    EXPECT_EQ(number_property(*layer_, window, Property::window_shown), 1);
    EXPECT_EQ(number_property(*layer_, window, Property::window_state), 0);
}

TEST_F(QtLayerTest, EventsArrivingInsideAHandlerWaitAndTicksMerge) {
    int slow_calls = 0;
    int fast_calls = 0;
    int fast_during_slow = -1;
    int raw_fast_ticks = 0;
    // The slow handler spins the loop itself. Its later ticks return at once, so only the first
    // one does the test's work.
    add_timer("slow", 1, [&] {
        if (++slow_calls > 1) {
            return;
        }
        // Something inside the handler spins the event loop while the fast
        // timer falls due several times; its handler must not run inside.
        const int before = raw_fast_ticks;
        spin_until([&] { return raw_fast_ticks >= before + 3; });
        fast_during_slow = fast_calls;
        widget<QTimer>("slow")->stop();
        widget<QTimer>("fast")->stop();
    });
    add_timer("fast", 1, [&] { ++fast_calls; });
    open();
    QObject::connect(widget<QTimer>("fast"), &QTimer::timeout, [&] { ++raw_fast_ticks; });
    widget<QTimer>("fast")->stop();
    // Only the slow timer's first tick may start; the fast one ticks inside it.
    QTimer::singleShot(0, [&] { widget<QTimer>("fast")->start(); });
    ASSERT_TRUE(spin_until([&] { return fast_during_slow >= 0; }));
    // The ticks merged while the slow handler ran are delivered here, which is why fast_calls is
    // checked only after this.
    handle_queue();
    EXPECT_EQ(fast_during_slow, 0);
    EXPECT_GE(raw_fast_ticks, 3);
    EXPECT_EQ(fast_calls, 1) << "the ticks missed meanwhile arrive once";
}

// The image is written to memory as an ICO file. The bytes are empty if no writer for that format
// is available, which the tests check before using them.
core::ByteBuffer icon_file() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "ico").write(image);
    return core::ByteBuffer(bytes.begin(), bytes.end());
}

TEST_F(QtLayerTest, TheTrayIconIsReplacedInPlaceAndGoesWithItsWindowAndItsTimers) {
    add_timer("clock", 1000, [] {});
    open();
    const core::ByteBuffer icon = icon_file();
    ASSERT_FALSE(icon.empty());
    layer_->update_tray_icon(test_window, icon, "Zorvane");
    auto* tray = static_cast<QSystemTrayIcon*>(layer_->native_tray_icon(test_window));
    ASSERT_NE(tray, nullptr);
    EXPECT_FALSE(tray->icon().isNull());
    // A 70-character tip exercises a longer tip. The icon object must stay the same one, with only
    // its picture and tip changed.
    layer_->update_tray_icon(test_window, icon, Text(70, 'x'));
    EXPECT_EQ(layer_->native_tray_icon(test_window), tray) << "replaced in place";

    // The QPointers become null once their objects are deleted. This checks that both went with
    // the window, once the queued work and any deferred deletes were run.
    QPointer<QSystemTrayIcon> icon_left(tray);
    QPointer<QTimer> timer_left(widget<QTimer>("clock"));
    layer_->discard_window(test_window);
    handle_queue();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(icon_left.isNull());
    EXPECT_TRUE(timer_left.isNull());
}

TEST_F(QtLayerTest, TheTrayIconWaitsForTheFirstPaintOfAWindow) {
    open();
    layer_->update_tray_icon(test_window, icon_file(), "Zorvane");
    auto* tray = static_cast<QSystemTrayIcon*>(layer_->native_tray_icon(test_window));
    ASSERT_NE(tray, nullptr);
    EXPECT_FALSE(tray->isVisible()) << "before the window was painted";
    EXPECT_TRUE(spin_until([&] { return tray->isVisible(); }));

    // Once a window has been painted, at once.
    layer_->update_tray_icon(test_window, {}, {});
    ASSERT_EQ(layer_->native_tray_icon(test_window), nullptr);
    layer_->update_tray_icon(test_window, icon_file(), "Zorvane");
    tray = static_cast<QSystemTrayIcon*>(layer_->native_tray_icon(test_window));
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(tray->isVisible());
}

TEST_F(QtLayerTest, TrayActivationsArriveAsTheirCodes) {
    open();
    layer_->update_tray_icon(test_window, icon_file(), "Zorvane");
    auto* tray = static_cast<QSystemTrayIcon*>(layer_->native_tray_icon(test_window));
    ASSERT_NE(tray, nullptr);
    events_.clear();
    // Middle clicks must give no event at all.
    emit tray->activated(QSystemTrayIcon::MiddleClick);
    handle_queue();
    EXPECT_TRUE(events_.empty()) << "other mouse actions give no event";

    // A tray that reports a double-click as two quick activations.
    emit tray->activated(QSystemTrayIcon::Trigger);
    emit tray->activated(QSystemTrayIcon::Trigger);
    handle_queue();
    EXPECT_EQ(events_, (std::vector<std::string>{"tray 1", "tray 2", "tray 1"}));
}

TEST_F(QtLayerTest, FloatingWindowIsRoundOnTopOffTheTaskbarAndDraggable) {
    WindowDefinition floating = test_floating_window(test_window);
    floating.shape = Shape::ellipse;
    floating.drag_by_body = true;
    floating.background_picture = Picture{"missing picture", PictureFit::stretched};
    floating.on_double_clicked = [this] { events_.push_back("window double"); };
    floating.on_right_button = [this] { events_.push_back("window right"); };
    ControlDefinition label = test_control(ControlKind::label, "name");
    label.left = 16;
    label.top = 24;
    label.font.face = "\xba\xda\xcc\xe5"; // 黑体
    label.font.height = 16;
    label.font.charset = gb2312_charset;
    label.picture = Picture{"missing strip", PictureFit::tiled};
    label.on_double_clicked = [this] { events_.push_back("label double"); };
    label.on_right_button = [this] { events_.push_back("label right"); };
    floating.controls.push_back(label);
    definition_ = floating;
    open();

    QWidget* window = widget();
    // These position and size expectations are those of the floating window test_floating_window
    // describes. The mask is the ellipse inside the 100 by 100 square: its centre (50, 50) is
    // inside and the corner point (2, 2) is not.
    EXPECT_EQ(window->pos(), QPoint(0, 50));
    EXPECT_EQ(window->size(), QSize(100, 100));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->windowType(), Qt::Tool);
    EXPECT_TRUE(window->mask().contains(QPoint(50, 50)));
    EXPECT_FALSE(window->mask().contains(QPoint(2, 2))) << "the corners are not the window";
    EXPECT_EQ(widget("name")->font().families().front(), QStringLiteral("黑体"));
    // The face asked for comes first, and the CJK fallback follows in the family list.
    EXPECT_TRUE(widget("name")->font().families().contains(QStringLiteral("WenQuanYi Micro Hei")));
    EXPECT_EQ(widget("name")->font().pixelSize(), 16);
    window->repaint(); // missing pictures draw nothing and break nothing

    events_.clear();
    QTest::mouseDClick(widget("name"), Qt::LeftButton);
    QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(50, 80));
    QTest::mousePress(widget("name"), Qt::RightButton);
    QTest::mousePress(window, Qt::RightButton, {}, QPoint(50, 80));
    handle_queue();
    EXPECT_EQ(events_, (std::vector<std::string>{"label double", "window double", "label right",
                                                 "window right"}));

    // Dragging the label moves the window by the same distance.
    QTest::mousePress(widget("name"), Qt::LeftButton, {}, QPoint(5, 5));
    QMouseEvent drag(QEvent::MouseMove, QPointF(25, 15),
                     widget("name")->mapToGlobal(QPointF(25, 15)), Qt::NoButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(widget("name"), &drag);
    QTest::mouseRelease(widget("name"), Qt::LeftButton, {}, QPoint(25, 15));
    EXPECT_EQ(window->pos(), QPoint(20, 60));
}

TEST_F(QtLayerTest, MenusBoxesAndEditBoxesUseTheWindowsFacesAndLabelsWithoutAFaceTheSystems) {
    // The family list is the windows' CJK face, the fallback CJK face, then the system's general
    // face.
    const QString system_face = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    ControlDefinition sized = test_control(ControlKind::label, "sized");
    sized.font.height = 16;
    definition_.controls.push_back(sized);
    open();

    // Menus and boxes are drawn in the application's font, and each line
    // edit lays out its first text in it: a face of its own would be loaded
    // for nothing the windows show.
    EXPECT_EQ(widget()->font().families(),
              (QStringList{QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                           system_face}));
    // QFontInfo gives the face Qt actually resolved. The window, the application font used by
    // menus and boxes, and the code box must all resolve to the same face.
    const std::string windows_face = QFontInfo(widget()->font()).family().toStdString();
    EXPECT_EQ(QFontInfo(QApplication::font()).family().toStdString(), windows_face);
    EXPECT_EQ(QFontInfo(widget("code")->font()).family().toStdString(), windows_face);
    EXPECT_EQ(widget()->font().pixelSize(), 12);
    // A label given a height and no face keeps the system's own face.
    EXPECT_EQ(widget("sized")->font().families().front(), system_face);
    EXPECT_EQ(widget("sized")->font().pixelSize(), 16);
}

// Qt would hint every face; each is drawn as fontconfig says instead, which
// has the windows' CJK face drawn unhinted (tests/ui/qt/fonts.conf).
TEST_F(QtLayerTest, FacesAreHintedAsFontconfigSays) {
    ControlDefinition black = test_control(ControlKind::label, "black");
    black.font.face = "\xba\xda\xcc\xe5"; // 黑体, drawn in WenQuanYi Micro Hei
    black.font.height = 16;
    black.font.charset = gb2312_charset;
    definition_.controls.push_back(black);
    ControlDefinition latin = test_control(ControlKind::label, "latin");
    latin.font.face = "DejaVu Sans";
    latin.font.height = 16;
    definition_.controls.push_back(latin);
    open();

    const struct {
        const char* what;
        QFont font;
        QString face;
        QFont::HintingPreference hinting;
    } cases[] = {
        {"menus and boxes", QApplication::font(), QStringLiteral("WenQuanYi Micro Hei"),
         QFont::PreferNoHinting},
        {"the window", widget()->font(), QStringLiteral("WenQuanYi Micro Hei"),
         QFont::PreferNoHinting},
        {"an edit box", widget("code")->font(), QStringLiteral("WenQuanYi Micro Hei"),
         QFont::PreferNoHinting},
        {"a CJK face's label", widget("black")->font(), QStringLiteral("WenQuanYi Micro Hei"),
         QFont::PreferNoHinting},
        {"a hinted face's label", widget("latin")->font(), QStringLiteral("DejaVu Sans"),
         QFont::PreferDefaultHinting},
    };
    // Each case checks both the resolved face and the hinting preference set on the font.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QFontInfo(c.font).family(), c.face);
        EXPECT_EQ(c.font.hintingPreference(), c.hinting);
    }
}

TEST_F(QtLayerTest, RunEndsWithZeroWhenTheLastWindowIsGone) {
    // With no window open, run() returns at once instead of entering a loop.
    EXPECT_EQ(layer_->run(), 0) << "no window, no loop";
    open();
    // The single-shot runs inside run()'s loop. Discarding the only window there ends the loop,
    // and the window's destroy callback is the last event logged.
    QTimer::singleShot(0, [this] { layer_->discard_window(test_window); });
    EXPECT_EQ(layer_->run(), 0);
    EXPECT_FALSE(layer_->window_exists(test_window));
    EXPECT_EQ(events_.back(), "destroyed");
}

using QtLayerDeathTest = QtLayerTest;

TEST_F(QtLayerDeathTest, FatalStopShowsItsErrorBoxAndEndsWithMinusOne) {
    // The threadsafe style runs the statement in a freshly started copy of the test program, so
    // the child builds its own QApplication.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QTimer::singleShot(0, [] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                const bool right = box && box->windowTitle() == QStringLiteral("错误") &&
                                   box->icon() == QMessageBox::Critical &&
                                   box->text().startsWith(QStringLiteral("运行时出错!"));
                if (!right) {
                    std::_Exit(5);
                }
                box->accept();
            });
            core::stop_out_of_memory(4096);
        },
        ::testing::ExitedWithCode(255), "");
}

// The main window showing the widest figures: each label stands where the
// shared rule puts it, its text is drawn whole inside it (the ink reaches
// the last character and stays inside), and no two controls overlap. The
// picture stays in the test's folder as main-window-figures.png.
TEST_F(QtLayerTest, TheWidestFiguresShowWholeInTheMainWindow) {
    const WindowDefinition main = main_window::description();
    ASSERT_TRUE(test::open_main_window_with_widest_figures(*layer_));
    handle_queue();
    auto* window = static_cast<QWidget*>(
        static_cast<QObject*>(layer_->native_handle({main_window::window_id, {}})));
    ASSERT_NE(window, nullptr);
    // The grab is also saved as a picture, then copied row by row into a packed width by height
    // buffer that rightmost_ink reads.
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    picture.save(QStringLiteral("main-window-figures.png"));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(picture.width()) *
                                      static_cast<std::size_t>(picture.height()));
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        std::copy(row, row + picture.width(),
                  pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width());
    }

    for (const test::WidestFigure& figure : test::widest_figures) {
        SCOPED_TRACE(figure.label);
        const Text name = core::utf8_to_gbk(figure.label);
        auto* label = static_cast<QLabel*>(
            static_cast<QObject*>(layer_->native_handle({main_window::window_id, name})));
        ASSERT_NE(label, nullptr);
        const ControlDefinition* definition = nullptr;
        // The loop keeps the last control with this name.
        for (const ControlDefinition& control : main.controls) {
            definition = control.name == name ? &control : definition;
        }
        ASSERT_NE(definition, nullptr);
        const QRect place = label->geometry();
        EXPECT_EQ(place,
                  QRect(definition->left, definition->top,
                        label_width(main, *definition, window->width()), definition->height));
        EXPECT_EQ(label->text(), QString::fromUtf8(figure.text));
        const QFontMetrics metrics(label->font());
        const QString text = label->text();
        EXPECT_LE(metrics.horizontalAdvance(text), place.width());
        const int ink = test::rightmost_ink(pixels, picture.width(), place.x(), place.y(),
                                            place.width(), place.height());
        // The ink must pass the advance of every character but the last, which shows the last
        // character was drawn. It must also stay short of the label's width, so nothing is cut
        // off.
        EXPECT_GT(ink, metrics.horizontalAdvance(text.left(text.size() - 1)))
            << "the last character shows";
        EXPECT_LT(ink, place.width());
    }

    std::vector<QWidget*> controls;
    // Only visible direct children are compared, each pair once.
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible()) {
            controls.push_back(child);
        }
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->metaObject()->className() << " at " << controls[i]->geometry().x()
                << "," << controls[i]->geometry().y() << " and "
                << controls[j]->metaObject()->className() << " at " << controls[j]->geometry().x()
                << "," << controls[j]->geometry().y();
        }
    }
}

// The windows' pictures are compiled in as the bitmaps made from the PNGs of
// assets/, which Qt reads without its PNG decoder, and show the same pixels.
TEST_F(QtLayerTest, PicturesAndTheIconAreCompiledIn) {
    for (const char* name : {"floating_background", "label_strip"}) {
        SCOPED_TRACE(name);
        // The file from assets is decoded by Qt's image reader and compared pixel for pixel with
        // the compiled-in picture, both in RGB32 so the formats match.
        const QImage drawn = QImage(QStringLiteral(ZORVANE_ASSETS_DIR "/") + QLatin1String(name) +
                                    QStringLiteral(".png"));
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(qt::asset_picture(name).toImage().convertToFormat(QImage::Format_RGB32),
                  drawn.convertToFormat(QImage::Format_RGB32));
    }
    EXPECT_FALSE(QPixmap(QStringLiteral(":/assets/zorvane.ico")).isNull());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

// The window and tray icon takes the icon file's images up to 128 pixels;
// the 256-pixel one, for Windows' largest views, is never decoded here.
TEST_F(QtLayerTest, TheIconOffersItsSizesUpTo128Pixels) {
    QList<int> sides;
    // Every size the icon offers must be square. The sorted sides must be exactly this list, so a
    // 256-pixel image being offered fails the test.
    for (const QSize& size : QApplication::windowIcon().availableSizes()) {
        EXPECT_EQ(size.width(), size.height());
        sides.append(size.width());
    }
    std::sort(sides.begin(), sides.end());
    EXPECT_EQ(sides, (QList<int>{16, 20, 24, 32, 40, 48, 64, 128}));
}

} // namespace
} // namespace zorvane::ui
