#pragma once

// Pictures for the Win32 layer: the bitmaps shipped inside the program (the
// pictures of assets/ decoded ahead of time: a decoder of the system's
// would cost more memory than the program needs besides), and icons made
// from the bytes of an icon file.

#include "core/text.h"
#include "ui/window_definition.h"

#include <map>
#include <string>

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

    // Null for an unknown or damaged picture, which draws nothing.
    HBITMAP picture(const std::string& asset);

private:
    std::map<std::string, HBITMAP> pictures_;
};

} // namespace zorvane::ui::win32
