#pragma once

// The Win32 layer's fonts, made once for each face, height, weight and
// character set the windows ask for, and freed with the cache.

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

    // The font for a definition's Font; Font{} is the default GUI font the
    // windows were laid out for. Never null.
    HFONT font(const Font& wanted);

private:
    std::map<std::tuple<Text, int, int, int>, HFONT> fonts_;
};

} // namespace zorvane::ui::win32
