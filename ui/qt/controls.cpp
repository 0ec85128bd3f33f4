// The Qt layer's controls, their fonts and pictures.

#include "ui/qt/qt_hooks.h"
#include "ui/qt/qt_text.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QPalette>
#include <QPushButton>
#include <algorithm>
#include <map>
#include <tuple>

#include <fontconfig/fontconfig.h>

namespace zorvane::ui::qt {

namespace {

QRect place_of(const OpenControl& control) {
    return {control.rect.left, control.rect.top, control.rect.width, control.rect.height};
}

Qt::Alignment alignment_of(const ControlDefinition& definition) {
    Qt::Alignment align = definition.horizontal_align == HorizontalAlign::centre  ? Qt::AlignHCenter
                          : definition.horizontal_align == HorizontalAlign::right ? Qt::AlignRight
                                                                                  : Qt::AlignLeft;
    align |= definition.vertical_align == VerticalAlign::centre   ? Qt::AlignVCenter
             : definition.vertical_align == VerticalAlign::bottom ? Qt::AlignBottom
                                                                  : Qt::AlignTop;
    return align;
}

void paint_colour(QWidget* widget, Colour colour) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, to_qcolor(colour));
    widget->setPalette(colours);
}

} // namespace

QPixmap asset_picture(const std::string& asset) {
    const QString name = QString::fromStdString(asset);
    // The bitmaps made from the PNGs, which Qt reads itself without libpng
    // (some 100 KB resident for two small pictures). Told the format and not
    // to guess it, Qt loads none of its image plugins (the JPEG one brings a
    // library of half a megabyte along).
    QImageReader reader(QStringLiteral(":/assets/") + name + QStringLiteral(".bmp"), "bmp");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

namespace {

// The system's own face, whatever the application's font has become.
QString system_family() {
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

// Whether fontconfig has a face drawn without hinting at that size and
// weight, as it is asked when Qt sets the face up.
bool fontconfig_leaves_unhinted(const QString& family, int pixel_size, int weight) {
    FcPattern* pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixel_size);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcBool hinting = FcTrue;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcPatternGetBool(match, FC_HINTING, 0, &hinting);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return hinting == FcFalse;
}

// Qt takes only the hint style from fontconfig and hints every face, while
// fontconfig may have a face drawn unhinted, as Debian has WenQuanYi Micro
// Hei, the windows' CJK face. Drawn as fontconfig says, text looks as in the
// desktop's other programs, and FreeType's auto-hinter does not first read
// the hundred-odd glyphs it measures a face's blue zones on, spread over the
// face's outlines: some 0.5 MB of the font's pages and of FreeType's memory,
// and their time at start.
QFont hinted_as_fontconfig_says(QFont font) {
    // Asked for each label refit, some thirty times a second: the face a
    // request resolves to is looked up once per request.
    static std::map<std::tuple<QString, int, qreal, int>, bool> unhinted;
    const auto request = std::make_tuple(font.families().join(QLatin1Char(',')), font.pixelSize(),
                                         font.pointSizeF(), font.weight());
    auto known = unhinted.find(request);
    if (known == unhinted.end()) {
        font.setHintingPreference(QFont::PreferNoHinting);
        const QFontInfo drawn(font); // the face Qt draws the font in
        known = unhinted
                    .emplace(request, fontconfig_leaves_unhinted(drawn.family(), drawn.pixelSize(),
                                                                 drawn.weight()))
                    .first;
    }
    font.setHintingPreference(known->second ? QFont::PreferNoHinting : QFont::PreferDefaultHinting);
    return font;
}

} // namespace

void use_program_faces() {
    QFont font = QApplication::font();
    font.setFamilies(
        {QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"), system_family()});
    QApplication::setFont(hinted_as_fontconfig_says(font));
}

// The windows were laid out for a 12-pixel default GUI font with narrow
// digits: six of them must fit a code box 45 pixels wide.
QFont default_gui_font() {
    QFont font = QApplication::font();
    font.setPixelSize(12);
    return hinted_as_fontconfig_says(font);
}

QFont make_font(const Font& font) {
    QFont made = default_gui_font();
    if (font.face.empty() && font.height == 0) {
        return made;
    }
    // Faces the system may lack are followed by ones that have the same
    // style and the CJK glyphs, so "黑体" still looks like a black face.
    QStringList families;
    families << (font.face.empty() ? system_family() : to_qt(font.face));
    if (!font.face.empty() || font.charset == gb2312_charset) {
        families << QStringLiteral("SimHei") << QStringLiteral("WenQuanYi Micro Hei")
                 << QStringLiteral("Noto Sans CJK SC") << QStringLiteral("Droid Sans Fallback");
    }
    made.setFamilies(families);
    if (font.height > 0) {
        made.setPixelSize(font.height);
    }
    made.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
    return hinted_as_fontconfig_says(made);
}

QFont label_font(const OpenControl& label) {
    QFont font = make_font(label.definition->font);
    if (label.text_height > 0) {
        font.setPixelSize(label.text_height);
    }
    return hinted_as_fontconfig_says(font);
}

std::unique_ptr<NativeControl> QtHooks::make_control(OpenWindow& window,
                                                     const OpenControl& control) {
    auto made = std::make_unique<QtControl>();
    switch (control.definition->kind) {
    case ControlKind::label:
        made->widget = make_label(window, control);
        break;
    case ControlKind::edit_box:
        made->widget = make_edit_box(window, control);
        break;
    case ControlKind::button:
    case ControlKind::check_box:
        made->widget = make_button(window, control);
        break;
    case ControlKind::timer:
        made->timer = make_timer(window, control);
        break;
    case ControlKind::menu:
    case ControlKind::menu_item:
        break;
    }
    if (!made->widget && !made->timer) {
        return nullptr;
    }
    return made;
}

QWidget* QtHooks::make_label(OpenWindow& window, const OpenControl& control) {
    const ControlDefinition& definition = *control.definition;
    auto* label = new LayerLabel(
        native(window).widget,
        [this, id = window.id(), serial = window.serial,
         name = definition.name](WidgetEvent event) {
            OpenWindow* target = layer().find_window(id, serial);
            const OpenControl* reporting = layer().find_control(id, serial, name);
            if (target && reporting) {
                layer().pointer_event(*target, reporting,
                                      event == WidgetEvent::double_clicked
                                          ? PointerEvent::double_clicked
                                          : PointerEvent::right_button);
            }
        },
        static_cast<bool>(definition.on_double_clicked),
        static_cast<bool>(definition.on_right_button));
    label->setGeometry(place_of(control));
    label->setText(to_qt(control.label_text));
    label->setFont(label_font(control));
    label->setWordWrap(definition.word_wrap);
    label->setAlignment(alignment_of(definition));
    if (definition.picture) {
        label->set_picture(asset_picture(definition.picture->asset), definition.picture->fit);
    }
    paint_colour(label, control.colour);
    return label;
}

QWidget* QtHooks::make_edit_box(OpenWindow& window, const OpenControl& control) {
    auto* edit = new LayerEdit(
        native(window).widget, control.definition->input_rule,
        [this, id = window.id(), serial = window.serial, name = control.definition->name] {
            OpenWindow* target = layer().find_window(id, serial);
            OpenControl* box = layer().find_control(id, serial, name);
            if (target && box) {
                layer().edit_box_left(*target, *box);
            }
        });
    edit->setGeometry(place_of(control));
    return edit;
}

QWidget* QtHooks::make_button(OpenWindow& window, const OpenControl& control) {
    const ControlDefinition& definition = *control.definition;
    QAbstractButton* button = nullptr;
    if (definition.kind == ControlKind::check_box) {
        auto* box = new QCheckBox(to_qt(control.label_text), native(window).widget);
        box->setChecked(definition.ticked);
        button = box;
    } else {
        auto* push = new QPushButton(to_qt(control.label_text), native(window).widget);
        push->setAutoDefault(false);
        button = push;
    }
    button->setGeometry(place_of(control));
    QObject::connect(button, &QAbstractButton::clicked, &anchor_,
                     [this, id = window.id(), serial = window.serial, name = definition.name] {
                         OpenWindow* target = layer().find_window(id, serial);
                         const OpenControl* clicked = layer().find_control(id, serial, name);
                         if (target && clicked) {
                             layer().clicked(*target, *clicked);
                         }
                     });
    return button;
}

QTimer* QtHooks::make_timer(OpenWindow& window, const OpenControl& control) {
    const ControlDefinition& definition = *control.definition;
    // A timer without a handler would only wake the program up.
    if (definition.interval_ms <= 0 || !definition.on_periodic) {
        return nullptr;
    }
    auto* timer = new QTimer(native(window).widget);
    timer->setInterval(definition.interval_ms);
    QObject::connect(timer, &QTimer::timeout, &anchor_,
                     [this, id = window.id(), serial = window.serial, name = definition.name] {
                         tick(id, serial, name);
                     });
    timer->start();
    return timer;
}

// A due tick waits for the input and painting that are pending, as a timer
// message waits for an empty input queue on Windows: after a handler blocked
// for seconds, the key the user pressed meanwhile is handled before the
// ticks that fell due, not after all of them.
void QtHooks::tick(const WindowId& id, std::uint64_t serial, const Text& name) {
    if (!layer().gate().busy()) {
        QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
    }
    OpenWindow* window = layer().find_window(id, serial);
    const OpenControl* timer = layer().find_control(id, serial, name);
    if (window && timer) {
        layer().timer_ticked(*window, *timer);
    }
}

void QtHooks::show_caption(OpenWindow&, OpenControl& control) {
    const QtControl* made = native(control);
    QWidget* widget = made ? made->widget : nullptr;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setFont(label_font(control));
        label->setText(to_qt(control.label_text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(to_qt(control.label_text));
    }
}

void QtHooks::show_colour(OpenWindow&, OpenControl& control) {
    if (const QtControl* made = native(control); made && made->widget) {
        paint_colour(made->widget, control.colour);
    }
}

void QtHooks::show_edit_text(OpenControl& box, std::string_view text, bool whole) {
    static_cast<LayerEdit*>(native(box)->widget)->show_program_text(text, whole);
}

std::optional<Text> QtHooks::edited_text(const OpenControl& box) {
    return static_cast<const LayerEdit*>(native(box)->widget)->edited_text();
}

bool QtHooks::box_ticked(const OpenControl& box) {
    return static_cast<const QCheckBox*>(native(box)->widget)->isChecked();
}

void QtHooks::tick_box(OpenControl& box, bool ticked) {
    static_cast<QCheckBox*>(native(box)->widget)->setChecked(ticked);
}

void QtHooks::place_control(OpenWindow&, OpenControl& control) {
    if (const QtControl* made = native(control); made && made->widget) {
        made->widget->setGeometry(place_of(control));
    }
}

int QtHooks::font_height(const OpenWindow&, const OpenControl& label) {
    return QFontInfo(make_font(label.definition->font)).pixelSize();
}

int QtHooks::text_width(const OpenWindow&, const OpenControl& label, const Text& text, int height) {
    QFont font = make_font(label.definition->font);
    font.setPixelSize(height);
    return QFontMetrics(hinted_as_fontconfig_says(font)).horizontalAdvance(to_qt(text));
}

// Qt keeps a window's focus widget while the window is inactive, and Tab
// follows the order in which the widgets were made: the definition's.
void QtHooks::focus_control(OpenWindow&, OpenControl& control) {
    if (const QtControl* made = native(control); made && made->widget) {
        made->widget->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace zorvane::ui::qt
