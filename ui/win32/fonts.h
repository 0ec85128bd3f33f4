#pragma once

// The Win32 layer's fonts, made once for each face, height, weight,
// character set and scale the windows ask for, and freed with the cache.

#include "ui/win32/display_scale.h"
#include "ui/window_definition.h"

#include <map>
#include <tuple>
#include <utility>

#include <windows.h>

namespace zorvane::ui::win32 {

// A font kept selected in a DC until another is asked for: under wine,
// selecting a font into a DC made like the screen's reads the X resources
// again, from files, every time. The font cache frees its fonts only with
// itself, so one may stay selected.
class KeptFont {
public:
    void select(HDC dc, HFONT font) {
        if (!dc || font == font_) {
            return;
        }
        HGDIOBJ replaced = SelectObject(dc, font);
        if (!own_) {
            own_ = replaced;
        }
        font_ = font;
    }
    // Puts the DC's own font back, before the DC goes.
    void restore(HDC dc) {
        if (dc && own_) {
            SelectObject(dc, own_);
        }
        own_ = nullptr;
        font_ = nullptr;
    }

private:
    HGDIOBJ own_ = nullptr; // the DC's own, while one of ours is in
    HFONT font_ = nullptr;
};

// A memory DC like the screen's, for asking about fonts and measuring text:
// the screen's own DC costs wine a trip to its server each time it is taken
// and given back.
class FontQueryDc {
public:
    FontQueryDc()
        : dc_(CreateCompatibleDC(nullptr)) {}
    ~FontQueryDc() {
        font_.restore(dc_);
        if (dc_) {
            DeleteDC(dc_);
        }
    }
    FontQueryDc(const FontQueryDc&) = delete;
    FontQueryDc& operator=(const FontQueryDc&) = delete;

    HDC dc() const { return dc_; }
    // The DC with the font selected, where it stays: labels are measured at
    // every change, mostly in the font measured just before.
    HDC with_font(HFONT font) {
        font_.select(dc_, font);
        return dc_;
    }

private:
    HDC dc_;
    KeptFont font_;
};

class FontCache {
public:
    FontCache() = default;
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The font for a definition's Font at a scale: its height is the
    // layout's, in pixels at 96 DPI. Font{} is the default GUI font the
    // windows were laid out for. Never null.
    HFONT font(const Font& wanted, const Scale& scale);
    // The same font with characters height pixels high on the screen (its
    // own height when height is 0): the face it came out as, smaller or
    // larger.
    HFONT font(const Font& wanted, const Scale& scale, int height);
    // A font's character height in pixels on the screen.
    static int height_of(HFONT font);

private:
    // By face, height on the screen, weight, character set and whether it
    // is the default GUI font (which a stand-in face may make smaller).
    std::map<std::tuple<Text, int, int, int, bool>, HFONT> fonts_;
    std::map<std::pair<HFONT, int>, HFONT> resized_;
};

} // namespace zorvane::ui::win32
