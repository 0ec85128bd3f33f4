#pragma once

// Pictures for the Win32 layer: the bitmaps shipped inside the program (the
// pictures of assets/ decoded ahead of time: a decoder of the system's
// would cost more memory than the program needs besides), taken to the
// scale of the screen, and icons made from the bytes of an icon file.

#include "core/text.h"
#include "ui/win32/display_scale.h"
#include "ui/window_definition.h"

#include <map>
#include <string>
#include <utility>

#include <windows.h>

namespace zorvane::ui::win32 {

// The bytes of a picture compiled into the program, by asset name
// ("floating_background"); empty for an unknown name.
core::ByteBuffer asset_bytes(const std::string& asset);

// The picture of a bitmap file (.bmp, uncompressed, 24 or 32 bits); null
// when the file is damaged or of another kind. Every offset and size in the
// file is checked against its length. The caller owns it.
HBITMAP bitmap_from_file_bytes(const core::ByteBuffer& bytes);

// The icon of an icon file (.ico) whose image is nearest to width x height,
// preferring the next larger one; null when the file is damaged. Every offset
// and size in the file is checked against its length. The caller owns it.
HICON icon_from_file_bytes(const core::ByteBuffer& bytes, int width, int height);

// A copy of the bitmap width x height pixels large, each pixel a blend of
// the four nearest to where its centre falls in the original (bilinear), so
// that a picture enlarged for a scaled screen comes out smooth, not in
// blocks. Null when the bitmap cannot be read. The caller owns it.
HBITMAP resized_bitmap(HBITMAP bitmap, int width, int height);

// Draws bitmap into rect of dc as fit says.
void draw_picture(HDC dc, const RECT& rect, HBITMAP bitmap, PictureFit fit);

// The pictures the windows show, each made once from the program's own
// bytes and freed with the cache.
class PictureCache {
public:
    PictureCache() = default;
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The picture at a scale: its natural size the layout's times the
    // scale, and at 96 DPI the picture itself, pixel for pixel. Null for an
    // unknown or damaged picture, which draws nothing.
    HBITMAP picture(const std::string& asset, const Scale& scale);

private:
    std::map<std::pair<std::string, int>, HBITMAP> pictures_; // by asset and DPI
};

} // namespace zorvane::ui::win32
