/*
 * Builds and drives the Qt windows behind the native layer. QtHooks creates the QApplication if
 * none runs, turns each window definition into a LayerWindow with matching Qt flags, and converts
 * between the outer sizes the program gives and the client sizes Qt uses, using a frame that
 * frame_of either measures or remembers. Widget events return through widget_event, which finds
 * the window again by id and serial, so events for a window that is gone or being destroyed are
 * dropped. Deferred work goes through post onto anchor_ and runs from the event loop after the
 * current event. QtWindowLayer wraps the hooks and hands the toolkit objects to tests.
 */
#include "ui/qt/qt_window_layer.h"

#include "ui/qt/qt_hooks.h"
#include "ui/qt/qt_text.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QPalette>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>
#include <QWindow>
#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include <fontconfig/fontconfig.h>

namespace zorvane::ui::qt {

namespace {

// Starts from a plain Window and adds hint bits on top. Example: a fixed border in the taskbar,
// with a system menu and a minimise box, gives Window | CustomizeWindowHint | WindowTitleHint |
// WindowSystemMenuHint | WindowCloseButtonHint | WindowMinimizeButtonHint.
Qt::WindowFlags flags_of(const WindowDefinition& definition) {
    Qt::WindowFlags flags = Qt::Window;
    const bool tool_frame =
        definition.border == Border::fixed_tool || definition.border == Border::resizable_tool;
    // A window kept off the taskbar is a tool window, as it is on Windows.
    if (tool_frame || !definition.in_taskbar) {
        // Assigned rather than or-ed in, because Tool's value already contains the Window bit.
        flags = Qt::Tool;
    }
    if (definition.border == Border::none) {
        flags |= Qt::FramelessWindowHint;
    } else {
        // CustomizeWindowHint drops the window manager's default buttons, so only the hints added
        // here appear. Minimise and maximise are offered only together with the system menu.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (definition.system_menu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (definition.minimise_box) {
                flags |= Qt::WindowMinimizeButtonHint;
            }
            if (definition.maximise_box) {
                flags |= Qt::WindowMaximizeButtonHint;
            }
        }
    }
    if (definition.always_on_top) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    return flags;
}

// fontconfig reads its configuration and font caches (some 5 ms) on a
// thread of its own while Qt connects to the X server, rather than when the
// first label asks for a font. Joined before any window is made, so Qt finds
// them read.
class FontSetup {
public:
    FontSetup() {
        try {
            // Creating the thread may throw system_error. The caught case leaves thread_
            // unjoinable, so the destructor does nothing.
            thread_ = std::thread([] { FcInit(); });
        } catch (const std::system_error&) {
            // No thread to be had: Qt reads them when it needs them.
        }
    }
    ~FontSetup() {
        // In the QtHooks constructor this runs when the if block ends, after QApplication exists
        // and before any window can be made.
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    FontSetup(const FontSetup&) = delete;
    FontSetup& operator=(const FontSetup&) = delete;

private:
    std::thread thread_;
};

} // namespace

// After destroy_window the widget is null and Qt's deferred deletion holds it, so deleting it here
// does nothing then.
QtWindow::~QtWindow() {
    tray.reset();
    delete widget;
}

QtHooks::QtHooks() {
    if (!QCoreApplication::instance()) {
        prefer_x11_on_wayland();
        const FontSetup font_setup;
        // Static because QApplication keeps referring to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "zorvane";
        static char* argv[] = {name, nullptr};
        own_app_ = std::make_unique<QApplication>(argc, argv);
    }
    use_program_faces();
    // The layer ends the loop itself when the last of its windows is gone.
    QApplication::setQuitOnLastWindowClosed(false);
    own_icon_ = icon_from_bytes(own_icon_bytes());
    // The program's icon becomes the application icon only when none was set before.
    if (QApplication::windowIcon().isNull()) {
        QApplication::setWindowIcon(own_icon_);
    }
    watch_session_end();
}

// The session's end reaches the layer as an event: the signals through their
// pipe, which the loop watches, and the session manager's request to save.
// Either way the program ends right after, so its first request is the one.
void QtHooks::watch_session_end() {
    // A negative descriptor means there is no signal pipe, and only the session manager's request
    // is watched.
    if (termination_.descriptor() >= 0) {
        termination_notifier_ = std::make_unique<QSocketNotifier>(
            static_cast<qintptr>(termination_.descriptor()), QSocketNotifier::Read);
        QObject::connect(termination_notifier_.get(), &QSocketNotifier::activated, &anchor_,
                         [this] {
                             // take decides whether this wake-up carries a termination, and only
                             // then is the layer told.
                             if (termination_.take()) {
                                 layer().session_ends();
                             }
                         });
    }
    // anchor_ is the context object, so the connection ends with the layer.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &anchor_,
                     [this](QSessionManager&) { layer().session_ends(); });
}

// --- Windows ---

std::unique_ptr<NativeWindow> QtHooks::make_window(const OpenWindow& window) {
    const WindowDefinition& definition = window.definition;
    auto made = std::make_unique<QtWindow>();
    made->border = definition.border;
    // The callback captures id and serial, not the OpenWindow, so widget_event can tell when the
    // window it belonged to is gone.
    made->widget = new LayerWindow([this, id = window.id(), serial = window.serial](
                                       WidgetEvent event) { widget_event(id, serial, event); },
                                   definition.drag_by_body, definition.shape == Shape::ellipse);
    LayerWindow* widget = made->widget;
    widget->setWindowFlags(flags_of(definition));
    widget->setFont(default_gui_font());
    widget->setWindowTitle(to_qt(window.title));
    // Only a background other than button_face gets its own palette and an auto-filled background.
    if (definition.background != button_face) {
        QPalette colours = widget->palette();
        colours.setColor(QPalette::Window, to_qcolor(definition.background));
        widget->setPalette(colours);
        widget->setAutoFillBackground(true);
    }
    if (definition.background_picture) {
        widget->set_background(asset_picture(definition.background_picture->asset),
                               definition.background_picture->fit);
    }
    if (definition.esc_closes) {
        // The shortcut is parented to the widget and is deleted with it.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), widget);
        QObject::connect(escape, &QShortcut::activated, widget, &QWidget::close);
    }
    made->outer = QSize(definition.width, definition.height);
    // fit_client has to run before placement, because centre measures the outer size. The widget
    // is still hidden here, so the frame is the last known one, or zero for a borderless window.
    fit_client(*made);
    if (definition.centred_at_creation) {
        centre(*made);
    } else {
        widget->move(definition.left, definition.top);
    }
    return made;
}

void QtHooks::destroy_window(OpenWindow& window) {
    // Timers stop now, so none can tick between this call and the deferred deletion.
    for (auto& [name, control] : window.controls) {
        if (const QtControl* made = native(control); made && made->timer) {
            made->timer->stop();
        }
    }
    QtWindow& made = native(window);
    made.widget->hide();
    // Later: the window may be destroyed from inside one of its own widgets' events.
    made.widget->deleteLater();
    // Nulled so that QtWindow's destructor does not delete the widget a second time.
    made.widget = nullptr;
}

void QtHooks::show_window(OpenWindow& window, bool shown) {
    QWidget* widget = native(window).widget;
    if (shown) {
        widget->show();
    } else {
        widget->hide();
    }
}

bool QtHooks::window_shown(const OpenWindow& window) {
    return native(window).widget->isVisible();
}

WindowState QtHooks::window_state(const OpenWindow& window) {
    const QWidget* widget = native(window).widget;
    if (widget->isMinimized()) {
        return WindowState::minimised;
    }
    return widget->isMaximized() ? WindowState::maximised : WindowState::normal;
}

void QtHooks::set_window_state(OpenWindow& window, WindowState state) {
    QWidget* widget = native(window).widget;
    switch (state) {
    case WindowState::normal:
        widget->showNormal();
        break;
    case WindowState::restore_centred:
        // Made normal before centring, so centre measures the restored size rather than the
        // minimised or maximised one.
        widget->showNormal();
        centre(native(window));
        activate_window(window);
        break;
    case WindowState::minimised:
        widget->showMinimized();
        break;
    case WindowState::maximised:
        widget->showMaximized();
        break;
    }
}

void QtHooks::restore_window(OpenWindow& window) {
    QWidget* widget = native(window).widget;
    // Only the minimised bit is cleared, so a window that was maximised before being minimised
    // comes back maximised.
    widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
    widget->show();
}

void QtHooks::activate_window(OpenWindow& window) {
    native(window).widget->raise();
    native(window).widget->activateWindow();
}

void QtHooks::show_title(OpenWindow& window) {
    native(window).widget->setWindowTitle(to_qt(window.title));
}

Rect QtHooks::outer_rect(OpenWindow& window) {
    QtWindow& made = native(window);
    // For a top-level widget, pos() is the top-left of the frame, so this matches the outer
    // rectangle.
    const QPoint place = made.widget->pos();
    const QSize size = outer_size(made);
    return {place.x(), place.y(), size.width(), size.height()};
}

int QtHooks::client_width(const OpenWindow& window) {
    return native(window).widget->width();
}

void QtHooks::move_window(OpenWindow& window, const Rect& outer) {
    QtWindow& made = native(window);
    const QSize wanted(outer.width, outer.height);
    // Resizes only when the outer size really changed, because a refit can lay the labels out
    // anew. The move happens every time.
    if (wanted != outer_size(made)) {
        made.outer = wanted;
        refit_client(window);
    }
    made.widget->move(outer.left, outer.top);
}

int QtHooks::primary_screen_width() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Gives 0 when Qt reports no primary screen.
    return screen ? screen->geometry().width() : 0;
}

QMargins QtHooks::frame_of(QtWindow& window) {
    // A borderless window has no frame and never updates known_frame_.
    if (window.border == Border::none) {
        return {};
    }
    if (window.widget->isVisible()) {
        const QRect outer = window.widget->frameGeometry();
        const QRect inner = window.widget->geometry();
        // Example: frameGeometry (0,0,802,632) has right 801 and bottom 631, and geometry
        // (4,28,794,600) has right 797 and bottom 627. The margins are left 4, top 28, right 4,
        // bottom 4.
        const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                             outer.right() - inner.right(), outer.bottom() - inner.bottom());
        // Right after a window is shown its frame may not be known yet.
        if (!frame.isNull()) {
            known_frame_ = frame;
            return frame;
        }
    }
    // A hidden window, or a frame not yet reported, takes the last frame measured on any window.
    return known_frame_;
}

// Qt sizes the client area; the program gives outer sizes.
void QtHooks::fit_client(QtWindow& window) {
    const QMargins frame = frame_of(window);
    // Recorded so widget_event can notice later when the real frame differs from the one this fit
    // used.
    window.applied_frame = frame;
    // Example: an outer size of 800x600 with margins 4,28,4,4 gives a client area of 792x568. Each
    // side is at least 1 pixel.
    const QSize client(std::max(1, window.outer.width() - frame.left() - frame.right()),
                       std::max(1, window.outer.height() - frame.top() - frame.bottom()));
    if (fixed_size(window.border)) {
        // A fixed border gets setFixedSize, so the user cannot resize the window. Other borders
        // are only resized.
        window.widget->setFixedSize(client);
    } else {
        window.widget->resize(client);
    }
}

void QtHooks::refit_client(OpenWindow& window) {
    QtWindow& made = native(window);
    // The width is taken before the fit so that refit_labels runs only when the client width
    // changed, not on a height-only change.
    const int width = made.widget->width();
    fit_client(made);
    if (made.widget->width() != width) {
        layer().refit_labels(window);
    }
}

QSize QtHooks::outer_size(QtWindow& window) {
    const QMargins frame = frame_of(window);
    return window.widget->size().grownBy(frame);
}

void QtHooks::centre(QtWindow& window) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize outer = outer_size(window);
    // Example: a 1920x1080 screen at 0,0 and an 800x600 outer size give a target of (560,240).
    // Integer division drops an odd half pixel.
    const QPoint target(screen.x() + (screen.width() - outer.width()) / 2,
                        screen.y() + (screen.height() - outer.height()) / 2);
    window.widget->move(target);
    // A window shown again is placed anew by the window manager, which Qt
    // learns only later; so the request goes out even when Qt believes the
    // window is there already, and again while the window manager puts it
    // elsewhere.
    window.settle_place = target;
    // The try count is reset, so each centring gets its own five retries.
    window.settle_tries = 0;
    // Asked directly only when the window is visible and has a native handle. Otherwise the move
    // above stands.
    if (QWindow* handle = window.widget->windowHandle(); handle && window.widget->isVisible()) {
        handle->setFramePosition(target);
    }
}

void QtHooks::settle(QtWindow& window) {
    // While the window is hidden or minimised, the target stays pending and no try is counted.
    if (!window.settle_place || !window.widget->isVisible() || window.widget->isMinimized()) {
        return;
    }
    QWindow* handle = window.widget->windowHandle();
    // The target is dropped once the window reaches it, when there is no handle, or on the sixth
    // call, so at most five repeated requests go out.
    if (!handle || window.widget->pos() == *window.settle_place || ++window.settle_tries > 5) {
        window.settle_place.reset();
        return;
    }
    handle->setFramePosition(*window.settle_place);
}

void QtHooks::widget_event(const WindowId& id, std::uint64_t serial, WidgetEvent event) {
    OpenWindow* window = layer().find_window(id, serial);
    // A stale id or serial, or a window already being destroyed, makes the event a no-op.
    if (!window || window->destroying) {
        return;
    }
    switch (event) {
    case WidgetEvent::double_clicked:
        layer().pointer_event(*window, nullptr, PointerEvent::double_clicked);
        break;
    case WidgetEvent::right_button:
        layer().pointer_event(*window, nullptr, PointerEvent::right_button);
        break;
    case WidgetEvent::close_requested:
        // The close button (or Esc) destroys the window, as on Windows.
        layer().close_requested(*window);
        break;
    case WidgetEvent::moved:
    case WidgetEvent::state_changed: {
        QtWindow& made = native(*window);
        // Refits only when the measured frame differs from the frame last applied, for example the
        // first real frame after a window is shown, replacing the guess.
        if (made.widget->isVisible() && frame_of(made) != made.applied_frame) {
            refit_client(*window);
        }
        settle(made);
        // Minimising and restoring count as moves.
        layer().window_moved(*window);
        break;
    }
    case WidgetEvent::painted:
        // painted_ covers the whole layer: only the first paint of any window releases the held
        // calls.
        if (!painted_) {
            painted_ = true;
            // After the paint under way, not in it.
            for (std::function<void()>& call : std::exchange(after_first_paint_, {})) {
                post(std::move(call));
            }
        }
        break;
    }
}

void QtHooks::after_first_paint(std::function<void()> call) {
    if (painted_) {
        // After the first paint, the call runs at once, on the caller's stack.
        call();
    } else {
        after_first_paint_.push_back(std::move(call));
    }
}

// --- The event loop ---

void QtHooks::post(std::function<void()> call) {
    // Queued: the call runs on a later turn of the event loop, never inside post.
    QMetaObject::invokeMethod(&anchor_, std::move(call), Qt::QueuedConnection);
}

void QtHooks::request_release() {
    // The gate is released from the loop, not inside the caller's stack.
    post([this] { layer().gate().release(); });
}

int QtHooks::run_loop() {
    // Returns the code that quit_loop passed to exit.
    return QApplication::exec();
}

void QtHooks::quit_loop(int exit_code) {
    QCoreApplication::exit(exit_code);
}

// --- The layer ---

void prefer_x11_on_wayland() {
    // qEnvironmentVariableIsEmpty treats an empty variable the same as an unset one.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
}

QtWindowLayer::QtWindowLayer()
    : NativeLayer(std::make_unique<QtHooks>(), &show_fatal_stop_box) {}

QtHooks& QtWindowLayer::qt_hooks() const {
    return static_cast<QtHooks&>(hooks());
}

bool QtWindowLayer::tray_available() const {
    return qt_hooks().tray_available();
}

void* QtWindowLayer::native_handle(const ControlRef& ref) const {
    // An empty control name stands for the window itself, and the result is null if the window is
    // not open.
    if (ref.control.empty()) {
        const OpenWindow* window = find_window(ref.window);
        return window ? native(*window).widget : nullptr;
    }
    const OpenControl* control = find_control(ref);
    const QtControl* made = control ? native(*control) : nullptr;
    if (!made) {
        return nullptr;
    }
    // A timer control gives its QTimer and every other control its widget. A control with nothing
    // on screen gives null above.
    return made->timer ? static_cast<void*>(made->timer) : static_cast<void*>(made->widget);
}

void* QtWindowLayer::native_tray_icon(const WindowId& id) const {
    const OpenWindow* window = find_window(id);
    // Null when the window is not open or shows no tray icon.
    return window ? native(*window).tray.get() : nullptr;
}

void QtWindowLayer::override_tray_available(std::optional<bool> available) {
    qt_hooks().tray_override = available;
}

} // namespace zorvane::ui::qt
