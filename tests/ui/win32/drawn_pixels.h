#pragma once

// Pictures for the Win32 tests to look at: what a drawing leaves on a 32-bit
// top-down bitmap, as 0x00RRGGBB pixels, rows from the top.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <windows.h>

namespace zorvane::ui::test {

// Runs draw on a memory DC compatible with `like` (the screen for nullptr),
// holding a bitmap of that size, and gives its pixels.
template <typename Draw>
std::vector<std::uint32_t> drawn_pixels(HDC like, int width, int height, Draw draw) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC memory = CreateCompatibleDC(like);
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, picture);
    draw(memory);
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> pixels(first, first + static_cast<std::size_t>(width) *
                                                         static_cast<std::size_t>(height));
    SelectObject(memory, previous);
    DeleteObject(picture);
    DeleteDC(memory);
    return pixels;
}

} // namespace zorvane::ui::test
