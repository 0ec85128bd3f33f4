/*
 * Turns the program's embedded bitmap and icon file bytes into GDI handles, resizes bitmaps, and
 * draws them into rectangles. PictureCache::picture takes an asset's bytes by name, parses them
 * into a DIB section with bitmap_from_file_bytes, and resizes them bilinearly with resized_bitmap
 * when the scale is not 96 DPI. It keeps one handle per asset and DPI and deletes them all with
 * itself. draw_picture copies a bitmap into a rectangle in one of four fits, and
 * icon_from_file_bytes picks one image of an icon file for the system to build an icon from.
 */
#include "ui/win32/pictures.h"

#include "ui/win32/embedded_pictures.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <windows.h>

namespace zorvane::ui::win32 {

namespace {

// Little-endian, as the bitmap and icon formats store their fields; the caller must make sure four
// bytes can be read.
std::uint32_t read_u32(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::uint16_t read_u16(const unsigned char* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

} // namespace

// An unknown name gives an empty buffer, which bitmap_from_file_bytes rejects as too short.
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
    // At least 54 bytes are needed before any field is read.
    if (size < file_header + info_header || bytes[0] != 'B' || bytes[1] != 'M') {
        return nullptr;
    }
    const unsigned char* info = bytes.data() + file_header;
    // The header's fields are at these offsets: size 0, width 4, height 8, planes 12, bit count 14
    // and compression 16; the pixel offset is at byte 10 of the file header.
    const std::uint32_t info_size = read_u32(info);
    const auto width = static_cast<std::int32_t>(read_u32(info + 4));
    // A positive height means rows stored from the bottom, a negative one from the top; the sign
    // passes unchanged to the new header, so the copied rows keep their order.
    const auto height = static_cast<std::int32_t>(read_u32(info + 8));
    const std::uint16_t planes = read_u16(info + 12);
    const std::uint16_t bits = read_u16(info + 14);
    const std::uint32_t compression = read_u32(info + 16);
    const std::uint32_t pixels_at = read_u32(bytes.data() + 10);
    // Bounding both sides at 16384 keeps stride times rows at 1 GiB or less.
    if (info_size < info_header || info_size > size - file_header || planes != 1 ||
        (bits != 24 && bits != 32) || compression != BI_RGB || width <= 0 || width > 16384 ||
        height == 0 || height < -16384 || height > 16384) {
        return nullptr;
    }
    // Rows are padded to whole 32-bit words.
    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    const std::size_t pixel_bytes = stride * static_cast<std::size_t>(std::abs(height));
    // pixels_at is tested against size first, so size - pixels_at cannot wrap.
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
    // The new header is always the 40-byte form; the fields of a longer header in the file are not
    // carried over.
    HBITMAP bitmap = CreateDIBSection(nullptr, &made, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap) {
        // The section is described by the same width, bit count and height, so it holds exactly
        // pixel_bytes.
        std::memcpy(pixels, bytes.data() + pixels_at, pixel_bytes);
    }
    return bitmap;
}

HICON icon_from_file_bytes(const core::ByteBuffer& bytes, int width, int height) {
    // ICONDIR: reserved 0, type 1, count; then 16-byte entries.
    const std::size_t size = bytes.size();
    // The icon directory starts with reserved 0 and type 1, then a count of 16-byte entries.
    if (size < 6 || read_u16(bytes.data()) != 0 || read_u16(bytes.data() + 2) != 1) {
        return nullptr;
    }
    const std::size_t count = read_u16(bytes.data() + 4);
    // The whole entry table must lie inside the buffer.
    if (count == 0 || size < 6 + count * 16) {
        return nullptr;
    }
    std::size_t best = count;
    int best_side = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* entry = bytes.data() + 6 + i * 16;
        // A width byte of 0 stands for 256.
        const int side = entry[0] == 0 ? 256 : entry[0];
        const std::uint32_t length = read_u32(entry + 8);
        const std::uint32_t offset = read_u32(entry + 12);
        // Offset is checked first so that size - offset cannot wrap; entries whose data would run
        // past the buffer are skipped.
        if (length == 0 || offset > size || length > size - offset) {
            continue;
        }
        // The smallest image at least as large as asked, else the largest.
        const bool fits = side >= width;
        const bool best_fits = best_side >= width;
        // Only widths are compared. For example, asked for 32 with entries of 16, 48 and 32: 16 is
        // taken first, 48 replaces it because it fits, then 32 replaces 48 as the smaller that
        // fits.
        if (best == count || (fits && (!best_fits || side < best_side)) ||
            (!fits && !best_fits && side > best_side)) {
            best = i;
            best_side = side;
        }
    }
    // No entry had data inside the buffer.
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
    // A missing or unreadable bitmap, or an empty area, draws nothing.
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
    // HALFTONE gives smoother stretching, and it requires the brush origin to be set afterwards,
    // as the next line does.
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    switch (fit) {
    case PictureFit::top_left:
        // The picture is copied at its own size and clipped to the area.
        BitBlt(dc, rect.left, rect.top, std::min(picture_width, area_width),
               std::min(picture_height, area_height), source, 0, 0, SRCCOPY);
        break;
    case PictureFit::tiled:
        // Edge tiles are cut; for example, an area 100 wide with a 30-wide picture gets tiles at
        // 0, 30, 60 and 90, the last 10 wide.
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
            // For example, a 200 by 100 picture in a 100 by 100 area takes min(0.5, 1) = 0.5,
            // giving 100 by 50, drawn 25 pixels down.
            const double scale = std::min(static_cast<double>(area_width) / picture_width,
                                          static_cast<double>(area_height) / picture_height);
            // At least one pixel, so a very thin picture still shows.
            shown_width = std::max(1, static_cast<int>(picture_width * scale));
            shown_height = std::max(1, static_cast<int>(picture_height * scale));
        }
        StretchBlt(dc, rect.left + (area_width - shown_width) / 2,
                   rect.top + (area_height - shown_height) / 2, shown_width, shown_height, source,
                   0, 0, picture_width, picture_height, SRCCOPY);
        break;
    }
    case PictureFit::stretched:
        // The whole area is filled, whatever the picture's proportions.
        StretchBlt(dc, rect.left, rect.top, area_width, area_height, source, 0, 0, picture_width,
                   picture_height, SRCCOPY);
        break;
    }
    // The DC's own bitmap goes back before the DC is deleted; the caller still owns the bitmap.
    SelectObject(source, previous);
    DeleteDC(source);
}

HBITMAP resized_bitmap(HBITMAP bitmap, int width, int height) {
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info) || info.bmWidth <= 0 ||
        info.bmHeight == 0 || width <= 0 || height <= 0) {
        return nullptr;
    }
    const int source_width = info.bmWidth;
    const int source_height = std::abs(info.bmHeight);
    // Both as 32-bit rows from the top.
    BITMAPINFO rows{};
    rows.bmiHeader.biSize = sizeof(rows.bmiHeader);
    rows.bmiHeader.biWidth = source_width;
    // A negative height makes GetDIBits write the top row first, so row y starts at y * width in
    // both buffers.
    rows.bmiHeader.biHeight = -source_height;
    rows.bmiHeader.biPlanes = 1;
    rows.bmiHeader.biBitCount = 32;
    rows.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> source(static_cast<std::size_t>(source_width) *
                                      static_cast<std::size_t>(source_height));
    // GetDIBits converts any source format to 32-bit pixels, using the screen's DC.
    HDC screen = GetDC(nullptr);
    const int read = GetDIBits(screen, bitmap, 0, static_cast<UINT>(source_height), source.data(),
                               &rows, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // Fewer rows than asked counts as failure.
    if (read != source_height) {
        return nullptr;
    }
    rows.bmiHeader.biWidth = width;
    rows.bmiHeader.biHeight = -height;
    void* bits = nullptr;
    HBITMAP made = CreateDIBSection(nullptr, &rows, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!made) {
        return nullptr;
    }
    auto* target = static_cast<std::uint32_t*>(bits);
    // Where a pixel's centre falls in the original, kept inside it.
    auto from = [](int at, int size, int source_size) {
        // For example, halving 4 pixels to 2 puts pixel 0 at 0.5 and pixel 1 at 2.5, each midway
        // between two source pixels; doubling 2 to 4 puts pixel 0 at -0.25, which is clamped to 0.
        const double place = (at + 0.5) * source_size / size - 0.5;
        return std::clamp(place, 0.0, static_cast<double>(source_size - 1));
    };
    for (int y = 0; y < height; ++y) {
        const double source_y = from(y, height, source_height);
        const int top = static_cast<int>(source_y);
        // At the last row or column, both neighbours are the same edge pixel.
        const int bottom = std::min(top + 1, source_height - 1);
        const double down = source_y - top;
        for (int x = 0; x < width; ++x) {
            const double source_x = from(x, width, source_width);
            const int left = static_cast<int>(source_x);
            const int right = std::min(left + 1, source_width - 1);
            const double across = source_x - left;
            auto pixel = [&](int px, int py) {
                return source[static_cast<std::size_t>(py) *
                                  static_cast<std::size_t>(source_width) +
                              static_cast<std::size_t>(px)];
            };
            std::uint32_t blended = 0;
            // Each of the four bytes, the top one included, is blended on its own from the four
            // neighbours, weighted by distance.
            for (int shift = 0; shift < 32; shift += 8) {
                auto channel = [shift](std::uint32_t value) {
                    return static_cast<double>((value >> shift) & 0xFF);
                };
                const double value = (channel(pixel(left, top)) * (1 - across) +
                                      channel(pixel(right, top)) * across) *
                                         (1 - down) +
                                     (channel(pixel(left, bottom)) * (1 - across) +
                                      channel(pixel(right, bottom)) * across) *
                                         down;
                // Adding 0.5 rounds to the nearest value; the weights sum to 1, so each channel
                // stays within 0 to 255.
                blended |= static_cast<std::uint32_t>(value + 0.5) << shift;
            }
            target[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] = blended;
        }
    }
    // Completes GDI's batched work for this thread before the bitmap is handed out.
    GdiFlush();
    return made;
}

// The cache owns every handle it returned, resized ones included.
PictureCache::~PictureCache() {
    for (auto& [key, picture] : pictures_) {
        if (picture) {
            DeleteObject(picture);
        }
    }
}

HBITMAP PictureCache::picture(const std::string& asset, const Scale& scale) {
    // Keyed by DPI as well, so each screen's scale gets its own copy.
    const auto key = std::make_pair(asset, scale.dpi());
    if (const auto it = pictures_.find(key); it != pictures_.end()) {
        return it->second;
    }
    HBITMAP made = bitmap_from_file_bytes(asset_bytes(asset));
    // At 96 DPI the file's own bitmap is kept.
    if (made && scale != Scale()) {
        BITMAP info{};
        GetObjectW(made, sizeof(info), &info);
        HBITMAP original = made;
        // For example, a 100 by 20 picture at 144 DPI becomes 150 by 30.
        made = resized_bitmap(original, scale.to_device(info.bmWidth),
                              scale.to_device(std::abs(info.bmHeight)));
        // The original goes in either case; a failed resize leaves null.
        DeleteObject(original);
    }
    // Null results are cached too, so a missing or unreadable asset is not parsed again.
    pictures_[key] = made;
    return made;
}

} // namespace zorvane::ui::win32
