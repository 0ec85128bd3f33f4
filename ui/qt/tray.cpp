// The Qt layer's tray icon and the program's icon.

#include "ui/qt/qt_hooks.h"
#include "ui/qt/qt_text.h"

#include <QBuffer>
#include <QImageReader>
#include <QResource>
#include <algorithm>
#include <vector>

namespace zorvane::ui::qt {

QIcon icon_from_bytes(const QByteArray& bytes) {
    // Every image of the icon file up to 128 pixels goes in, so the tray and
    // the window manager pick the size they need. Larger ones are for
    // Windows' largest views: decoded, the 256-pixel image alone would hold
    // 256 KiB that no window here shows.
    constexpr int largest_shown = 128;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    reader.setAutoDetectImageFormat(false); // only the icon plugin is loaded
    QIcon icon;
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (!reader.jumpToImage(i) && i > 0) {
            break;
        }
        if (reader.size().width() > largest_shown) {
            continue;
        }
        const QImage image = reader.read();
        if (!image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}

QByteArray own_icon_bytes() {
    return QResource(QStringLiteral(":/assets/zorvane.ico")).uncompressedData();
}

bool QtHooks::tray_available() {
    return tray_override.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void QtHooks::show_tray_icon(OpenWindow& window, const core::ByteBuffer& icon) {
    QtWindow& made = native(window);
    if (!made.tray) {
        made.tray = std::make_unique<QSystemTrayIcon>();
        QObject::connect(made.tray.get(), &QSystemTrayIcon::activated, &anchor_,
                         [this, id = window.id(),
                          serial = window.serial](QSystemTrayIcon::ActivationReason reason) {
                             tray_activated(id, serial, reason);
                         });
    }
    // The program's own icon is decoded already: the tray shares it rather
    // than holding a second copy of its five images.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(icon.data()),
                                                     static_cast<qsizetype>(icon.size()));
    made.tray->setIcon(bytes == own_icon_bytes() ? own_icon_ : icon_from_bytes(bytes));
    made.tray->setToolTip(to_qt(window.tray_tip.value_or(Text{})));
    // Showing it may first ask the session bus for a notification area: at
    // start-up the windows come first.
    after_first_paint([this, id = window.id(), serial = window.serial] {
        const OpenWindow* still = layer().find_window(id, serial);
        if (still && native(*still).tray) {
            native(*still).tray->show();
        }
    });
}

void QtHooks::remove_tray_icon(OpenWindow& window) {
    native(window).tray.reset();
}

void QtHooks::tray_activated(const WindowId& id, std::uint64_t serial,
                             QSystemTrayIcon::ActivationReason reason) {
    OpenWindow* window = layer().find_window(id, serial);
    if (!window) {
        return;
    }
    QElapsedTimer& last_trigger = native(*window).last_trigger;
    std::vector<TrayEvent> codes;
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // Notification areas spoken to over D-Bus report a double-click as
        // two activations; it still arrives as released, double-clicked,
        // released.
        if (last_trigger.isValid() &&
            last_trigger.elapsed() <= QApplication::doubleClickInterval()) {
            last_trigger.invalidate();
            codes = {TrayEvent::double_clicked, TrayEvent::released};
        } else {
            last_trigger.start();
            codes = {TrayEvent::released};
        }
        break;
    case QSystemTrayIcon::DoubleClick:
        last_trigger.invalidate();
        codes = {TrayEvent::double_clicked};
        break;
    case QSystemTrayIcon::Context:
        codes = {TrayEvent::context_menu};
        break;
    default:
        return;
    }
    // From the queue: the tray may report inside its own mouse handling, and
    // the handler may open a menu.
    for (const TrayEvent code : codes) {
        post([this, id, serial, code] { layer().tray_event(id, serial, code); });
    }
}

} // namespace zorvane::ui::qt
