#include "ui/win32/pictures.h"

#include "ui/win32/embedded_pictures.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <windows.h>

namespace zorvane::ui::win32 {

namespace {

std::uint32_t read_u32(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::uint16_t read_u16(const unsigned char* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

} // namespace

core::ByteBuffer asset_bytes(const std::string& asset) {
    if (asset == "floating_background") {
        return floating_background_picture();
    }
    if (asset == "label_strip") {
        return label_strip_picture();
    }
    return {};
}

HBITMAP bitmap_from_file_bytes(const core::ByteBuffer& bytes) {
    // BITMAPFILEHEADER (14 bytes: "BM", size, reserved, offset of the
    // pixels), then a BITMAPINFOHEADER of 40 bytes or one of its longer
    // successors; only uncompressed 24- and 32-bit pictures are taken.
    constexpr std::size_t file_header = 14;
    constexpr std::size_t info_header = 40;
    const std::size_t size = bytes.size();
    if (size < file_header + info_header || bytes[0] != 'B' || bytes[1] != 'M') {
        return nullptr;
    }
    const unsigned char* info = bytes.data() + file_header;
    const std::uint32_t info_size = read_u32(info);
    const auto width = static_cast<std::int32_t>(read_u32(info + 4));
    const auto height = static_cast<std::int32_t>(read_u32(info + 8));
    const std::uint16_t planes = read_u16(info + 12);
    const std::uint16_t bits = read_u16(info + 14);
    const std::uint32_t compression = read_u32(info + 16);
    const std::uint32_t pixels_at = read_u32(bytes.data() + 10);
    if (info_size < info_header || info_size > size - file_header || planes != 1 ||
        (bits != 24 && bits != 32) || compression != BI_RGB || width <= 0 || width > 16384 ||
        height == 0 || height < -16384 || height > 16384) {
        return nullptr;
    }
    // Rows are padded to whole 32-bit words.
    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    const std::size_t pixel_bytes = stride * static_cast<std::size_t>(std::abs(height));
    if (pixels_at > size || pixel_bytes > size - pixels_at) {
        return nullptr;
    }
    BITMAPINFO made{};
    made.bmiHeader.biSize = sizeof(made.bmiHeader);
    made.bmiHeader.biWidth = width;
    made.bmiHeader.biHeight = height;
    made.bmiHeader.biPlanes = 1;
    made.bmiHeader.biBitCount = bits;
    made.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &made, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap) {
        std::memcpy(pixels, bytes.data() + pixels_at, pixel_bytes);
    }
    return bitmap;
}

HICON icon_from_file_bytes(const core::ByteBuffer& bytes, int width, int height) {
    // ICONDIR: reserved 0, type 1, count; then 16-byte entries.
    const std::size_t size = bytes.size();
    if (size < 6 || read_u16(bytes.data()) != 0 || read_u16(bytes.data() + 2) != 1) {
        return nullptr;
    }
    const std::size_t count = read_u16(bytes.data() + 4);
    if (count == 0 || size < 6 + count * 16) {
        return nullptr;
    }
    std::size_t best = count;
    int best_side = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* entry = bytes.data() + 6 + i * 16;
        const int side = entry[0] == 0 ? 256 : entry[0];
        const std::uint32_t length = read_u32(entry + 8);
        const std::uint32_t offset = read_u32(entry + 12);
        if (length == 0 || offset > size || length > size - offset) {
            continue;
        }
        // The smallest image at least as large as asked, else the largest.
        const bool fits = side >= width;
        const bool best_fits = best_side >= width;
        if (best == count || (fits && (!best_fits || side < best_side)) ||
            (!fits && !best_fits && side > best_side)) {
            best = i;
            best_side = side;
        }
    }
    if (best == count) {
        return nullptr;
    }
    const unsigned char* entry = bytes.data() + 6 + best * 16;
    const std::uint32_t length = read_u32(entry + 8);
    const std::uint32_t offset = read_u32(entry + 12);
    return CreateIconFromResourceEx(const_cast<PBYTE>(bytes.data() + offset), length, TRUE,
                                    0x00030000, width, height, LR_DEFAULTCOLOR);
}

void draw_picture(HDC dc, const RECT& rect, HBITMAP bitmap, PictureFit fit) {
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info) || info.bmWidth <= 0 ||
        info.bmHeight <= 0) {
        return;
    }
    const int picture_width = info.bmWidth;
    const int picture_height = std::abs(info.bmHeight);
    const int area_width = rect.right - rect.left;
    const int area_height = rect.bottom - rect.top;
    if (area_width <= 0 || area_height <= 0) {
        return;
    }
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(source, bitmap);
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    switch (fit) {
    case PictureFit::top_left:
        BitBlt(dc, rect.left, rect.top, std::min(picture_width, area_width),
               std::min(picture_height, area_height), source, 0, 0, SRCCOPY);
        break;
    case PictureFit::tiled:
        for (int y = rect.top; y < rect.bottom; y += picture_height) {
            for (int x = rect.left; x < rect.right; x += picture_width) {
                BitBlt(dc, x, y, std::min(picture_width, static_cast<int>(rect.right) - x),
                       std::min(picture_height, static_cast<int>(rect.bottom) - y), source, 0, 0,
                       SRCCOPY);
            }
        }
        break;
    case PictureFit::centred: {
        // Scaled down proportionally when larger, never up.
        int shown_width = picture_width;
        int shown_height = picture_height;
        if (shown_width > area_width || shown_height > area_height) {
            const double scale = std::min(static_cast<double>(area_width) / picture_width,
                                          static_cast<double>(area_height) / picture_height);
            shown_width = std::max(1, static_cast<int>(picture_width * scale));
            shown_height = std::max(1, static_cast<int>(picture_height * scale));
        }
        StretchBlt(dc, rect.left + (area_width - shown_width) / 2,
                   rect.top + (area_height - shown_height) / 2, shown_width, shown_height, source,
                   0, 0, picture_width, picture_height, SRCCOPY);
        break;
    }
    case PictureFit::stretched:
        StretchBlt(dc, rect.left, rect.top, area_width, area_height, source, 0, 0, picture_width,
                   picture_height, SRCCOPY);
        break;
    }
    SelectObject(source, previous);
    DeleteDC(source);
}

PictureCache::~PictureCache() {
    for (auto& [name, picture] : pictures_) {
        if (picture) {
            DeleteObject(picture);
        }
    }
}

HBITMAP PictureCache::picture(const std::string& asset) {
    const auto it = pictures_.find(asset);
    if (it != pictures_.end()) {
        return it->second;
    }
    HBITMAP decoded = bitmap_from_file_bytes(asset_bytes(asset));
    pictures_[asset] = decoded;
    return decoded;
}

} // namespace zorvane::ui::win32
