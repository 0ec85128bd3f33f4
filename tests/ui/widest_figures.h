#pragma once

// The widest figures the main window's labels get from the quote service and
// the profit computation, and how far a label's text reaches in a picture of
// the window: the real layers' tests show them and look at the pixels.
// Texts are UTF-8.

#include "core/encoding.h"
#include "main_window/controls.h"
#include "main_window/description.h"
#include "ui/window_layer.h"

#include <cstdint>
#include <vector>

namespace zorvane::ui::test {

struct WidestFigure {
    const char* label;
    const char* text;
};

inline constexpr WidestFigure widest_figures[] = {
    {"股票1", "*ST中华Ａ"},
    {"现价1", "99999.99"},
    {"现价2", "1688.1"},
    {"涨跌1", "-10.00%"},
    {"涨跌2", "当前涨跌幅"},
    {"收益1", "-9999999.99"},
    {"收益2", "99999999.99"},
    {"标签1", "上证指数:3051.3200  -11.4000  -0.37%"},
    {"标签3", "深证成指:10108.7300  -152.3500  -1.49%"},
    {"标签4", "创业板指:2080.1500  -45.0100  -2.12%"},
    {"标签588", "当前涨跌幅"},
    {"标签88", "持股数量"},
};

// Opens the main window with the widest figures in its labels; false when it
// does not open.
inline bool open_main_window_with_widest_figures(WindowLayer& layer) {
    layer.define_window(main_window::description());
    if (!layer.open_window(main_window::window_id)) {
        return false;
    }
    for (const WidestFigure& figure : widest_figures) {
        layer.assign_property({main_window::window_id, core::utf8_to_gbk(figure.label)},
                              Property::label_text, core::utf8_to_gbk(figure.text));
    }
    return true;
}

// The rightmost column, counted from left, of the area (left, top, width,
// height) of a picture (0xAARRGGBB pixels, rows from the top, `stride`
// pixels apart) that holds ink: a pixel much darker than the area's top-left
// corner, which text never touches. -1 when there is none.
inline int rightmost_ink(const std::vector<std::uint32_t>& pixels, int stride, int left, int top,
                         int width, int height) {
    const auto grey = [](std::uint32_t pixel) {
        return static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) /
               3;
    };
    const auto at = [&](int x, int y) {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
                      static_cast<std::size_t>(x)];
    };
    const int background = grey(at(left, top));
    for (int x = width - 1; x >= 0; --x) {
        for (int y = 0; y < height; ++y) {
            if (grey(at(left + x, top + y)) < background - 96) {
                return x;
            }
        }
    }
    return -1;
}

} // namespace zorvane::ui::test
