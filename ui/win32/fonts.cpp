#include "ui/win32/fonts.h"

#include "ui/win32/win32_text.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace zorvane::ui::win32 {

namespace {

// Whether a font family is installed for the character set.
bool face_installed(const std::wstring& face, BYTE charset) {
    LOGFONTW wanted{};
    wanted.lfCharSet = charset;
    face.copy(wanted.lfFaceName, LF_FACESIZE - 1);
    const FontQueryDc query;
    bool found = false;
    EnumFontFamiliesExW(
        query.dc(), &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found_flag) -> int {
            *reinterpret_cast<bool*>(found_flag) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// How wide the ten digits are, side by side, in a font.
int digits_width(HFONT font) {
    FontQueryDc query;
    SIZE size{};
    GetTextExtentPoint32W(query.with_font(font), L"0123456789", 10, &size);
    return size.cx;
}

// The face itself when the system has it, else one of the same style that
// has the Chinese glyphs; stand_in tells which.
std::wstring installed_face(std::wstring face, BYTE charset, bool& stand_in) {
    stand_in = false;
    if (face.empty() || face_installed(face, charset)) {
        return face;
    }
    stand_in = true;
    for (const wchar_t* substitute : {L"SimHei", L"Microsoft YaHei", L"WenQuanYi Zen Hei",
                                      L"WenQuanYi Micro Hei", L"Noto Sans CJK SC"}) {
        if (face_installed(substitute, charset)) {
            return substitute;
        }
    }
    return face;
}

} // namespace

FontCache::~FontCache() {
    for (auto& [key, font] : resized_) {
        DeleteObject(font);
    }
    for (auto& [key, font] : fonts_) {
        DeleteObject(font);
    }
}

int FontCache::height_of(HFONT font) {
    LOGFONTW description{};
    GetObjectW(font, sizeof description, &description);
    return std::abs(static_cast<int>(description.lfHeight));
}

HFONT FontCache::font(const Font& wanted, const Scale& scale, int height) {
    HFONT own = font(wanted, scale);
    if (height <= 0 || height == height_of(own)) {
        return own;
    }
    const auto key = std::make_pair(own, height);
    if (const auto it = resized_.find(key); it != resized_.end()) {
        return it->second;
    }
    LOGFONTW description{};
    GetObjectW(own, sizeof description, &description);
    description.lfHeight = -height;
    description.lfWidth = 0;
    HFONT made = CreateFontIndirectW(&description);
    if (!made) {
        return own;
    }
    resized_[key] = made;
    return made;
}

// The windows were laid out for a 12-pixel default GUI font, SimSun's on a
// Chinese Windows. Fonts are made with the GB2312 character set unless
// another is named, so that Chinese shows on a system of any display
// language; a face the system lacks gives way to one of the same style that
// has the glyphs.
HFONT FontCache::font(const Font& wanted, const Scale& scale) {
    const bool system_default = wanted.face.empty() && wanted.height == 0;
    const int height = scale.to_device(wanted.height > 0 ? wanted.height : 12);
    const int charset = wanted.charset == default_charset ? gb2312_charset : wanted.charset;
    const int weight = system_default ? FW_NORMAL : std::clamp(wanted.weight, 1, 1000);
    const auto key = std::make_tuple(wanted.face, height, weight, charset, system_default);
    if (const auto it = fonts_.find(key); it != fonts_.end()) {
        return it->second;
    }
    bool stand_in = false;
    const std::wstring face = installed_face(system_default ? L"SimSun" : to_wide(wanted.face),
                                             static_cast<BYTE>(charset), stand_in);
    // SimSun's digits are half as wide as its characters are high: six of
    // them fill a code box 45 pixels wide. A stand-in for it whose digits are
    // wider (WenQuanYi Micro Hei's are 7 pixels at 12, where a code box shows
    // five of six) is taken a pixel smaller, down to three quarters, until
    // its ten digits fit where SimSun's do, 60 pixels of the layout.
    HFONT made = nullptr;
    for (int size = height;; --size) {
        made = CreateFontW(-size, 0, 0, 0, weight, FALSE, FALSE, FALSE, static_cast<DWORD>(charset),
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, face.c_str());
        if (!made || !system_default || !stand_in || size <= height * 3 / 4 ||
            digits_width(made) <= scale.to_device(60)) {
            break;
        }
        DeleteObject(made);
    }
    if (!made) {
        made = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    fonts_[key] = made;
    return made;
}

} // namespace zorvane::ui::win32
