#pragma once

// The Win32 layer's fonts, made once for each face, height, weight,
// character set and scale the windows ask for, and freed with the cache.

#include "ui/win32/display_scale.h"
#include "ui/window_definition.h"

#include <map>
#include <tuple>

#include <windows.h>

namespace zorvane::ui::win32 {

class FontCache {
public:
    FontCache() = default;
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The font for a definition's Font at a scale: its height is the
    // design's, in pixels at 96 DPI. Font{} is the default GUI font the
    // windows were laid out for. Never null.
    HFONT font(const Font& wanted, const Scale& scale);

private:
    // By face, height on the screen, weight, character set and whether it
    // is the default GUI font (which a stand-in face may make smaller).
    std::map<std::tuple<Text, int, int, int, bool>, HFONT> fonts_;
};

} // namespace zorvane::ui::win32
