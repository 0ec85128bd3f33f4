// The program's own windows on the Win32 layer at the display's scale. The
// test runs once per scale (on_screen.sh --dpi), with ZORVANE_TEST_DPI naming
// the DPI the wine prefix was set to, and starts with Zorvane.exe's manifest,
// as the program does. The logic's places, sizes and font heights are the
// layout pixels at 96 DPI; on the screen each must be that figure times
// DPI/96, within a pixel, and at 96 DPI exactly the figure. Whatever shows
// whole at 96 DPI must show whole at every scale, which the pixels on the
// screen tell.

#include "assets/program_icon.h"
#include "core/local_file_system.h"
#include "floating/floating_window.h"
#include "main_window/controls.h"
#include "main_window/description.h"
#include "support/scripted_quote_client.h"
#include "support/temporary_program_directory.h"
#include "tests/ui/widest_figures.h"
#include "tests/ui/win32/drawn_pixels.h"
#include "ui/win32/win32_text.h"
#include "ui/win32/win32_window_layer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

// After windows.h, whose types it uses.
#include <commctrl.h>

namespace zorvane::ui {
namespace {

namespace names = main_window::control;
using main_window::slot_controls;
using main_window::SlotControls;

constexpr int scales[] = {96, 120, 144, 192};

// The DPI the prefix was set to for this run.
int test_dpi() {
    const char* set = std::getenv("ZORVANE_TEST_DPI");
    return set ? std::atoi(set) : 96;
}

// A figure of the layout on a screen of that DPI.
int at_dpi(int layout, int dpi) {
    return MulDiv(layout, dpi, 96);
}

// Device figures are the layout's times the scale to the nearest pixel; a
// pixel either way may come of rounding edges rather than sizes, but at 96
// DPI none.
void expect_scaled(int device, int layout, int dpi, const char* what) {
    const int expected = at_dpi(layout, dpi);
    const int tolerance = dpi == 96 ? 0 : 1;
    EXPECT_LE(std::abs(device - expected), tolerance)
        << what << ": " << device << " on the screen for " << layout << " of the layout at " << dpi
        << " DPI, not " << expected;
}

RECT client_rect_of(HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// The character height of the font a control draws with.
int font_height(HWND control) {
    LOGFONTW font{};
    auto* handle = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (!handle || !GetObjectW(handle, sizeof(font), &font)) {
        return 0;
    }
    return std::abs(font.lfHeight);
}

// The frame of a window with the main window's styles at a DPI: what the
// outer size has beyond the client area.
SIZE frame_at(HWND window, int dpi) {
    RECT frame{};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                             FALSE, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)),
                             static_cast<UINT>(dpi));
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// --- What the screen shows ---

// Where a picture is dark (text is drawn black here), row by row.
struct Ink {
    int width = 0;
    int height = 0;
    std::vector<bool> dark;

    bool at(int x, int y) const {
        return dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)];
    }
    int count() const { return static_cast<int>(std::count(dark.begin(), dark.end(), true)); }
};

// The dark pixels of a 32-bit DIB section's rows: those darker than
// `darker_than`, 110 of 255 unless told.
Ink ink_of(const std::uint32_t* pixels, int width, int height, unsigned darker_than) {
    Ink ink{width, height, {}};
    ink.dark.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t at = 0; at < ink.dark.size(); ++at) {
        const std::uint32_t pixel = pixels[at];
        const unsigned red = (pixel >> 16) & 0xFF;
        const unsigned green = (pixel >> 8) & 0xFF;
        const unsigned blue = pixel & 0xFF;
        ink.dark[at] = (red * 3 + green * 6 + blue) / 10 < darker_than;
    }
    return ink;
}

// Runs draw on a white 32-bit DIB of that size and gives its ink.
template <typename Draw>
Ink drawn_ink(int width, int height, Draw draw, unsigned darker_than = 110) {
    const std::vector<std::uint32_t> pixels =
        test::drawn_pixels(nullptr, width, height, [&](HDC dc) {
            RECT all{0, 0, width, height};
            FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            draw(dc);
        });
    return ink_of(pixels.data(), width, height, darker_than);
}

// What an area of a window's client area shows on the screen now.
Ink screen_ink(HWND window, const RECT& area, unsigned darker_than = 110) {
    RedrawWindow(GetAncestor(window, GA_ROOT), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    HDC screen = GetDC(window);
    Ink ink = drawn_ink(
        width, height,
        [&](HDC dc) { BitBlt(dc, 0, 0, width, height, screen, area.left, area.top, SRCCOPY); },
        darker_than);
    ReleaseDC(window, screen);
    return ink;
}

// What a control's client area shows on the screen now.
Ink screen_ink(HWND control, unsigned darker_than = 110) {
    RECT client{};
    GetClientRect(control, &client);
    return screen_ink(control, client, darker_than);
}

// The ink of a text in a font, drawn alone: what the text looks like whole.
Ink text_ink(const std::wstring& text, HFONT font) {
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, font);
    SIZE size{};
    GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    Ink ink = drawn_ink(size.cx, size.cy, [&](HDC dc) {
        HGDIOBJ before = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutW(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
        SelectObject(dc, before);
    });
    // Cut to the ink itself: the blank margins of the cell may lie beyond the
    // control's edge without any of the text being lost.
    int left = ink.width;
    int right = -1;
    int top = ink.height;
    int bottom = -1;
    for (int y = 0; y < ink.height; ++y) {
        for (int x = 0; x < ink.width; ++x) {
            if (ink.at(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    Ink cut{std::max(0, right - left + 1), std::max(0, bottom - top + 1), {}};
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            cut.dark.push_back(ink.at(x, y));
        }
    }
    return cut;
}

// Whether the text's ink stands whole somewhere on the screen's: at the best
// place, no more than one pixel in twenty of the text's differs (drawn
// against another background, a few edge pixels come out otherwise).
bool shows_whole(const Ink& screen, const Ink& text) {
    if (text.count() == 0 || text.width > screen.width || text.height > screen.height) {
        return false;
    }
    int fewest = text.width * text.height;
    for (int top = 0; top + text.height <= screen.height; ++top) {
        for (int left = 0; left + text.width <= screen.width; ++left) {
            int differing = 0;
            for (int y = 0; y < text.height && differing < fewest; ++y) {
                for (int x = 0; x < text.width; ++x) {
                    differing += text.at(x, y) != screen.at(left + x, top + y) ? 1 : 0;
                }
            }
            fewest = std::min(fewest, differing);
        }
    }
    return fewest * 20 <= text.count();
}

std::wstring wide_text(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

// --- The program's windows ---

// Both of the program's windows, opened from their own definitions on the
// Win32 layer: the main window, and the floating window with no page file 1
// (it asks for no quote).
class DisplayScale : public ::testing::Test {
protected:
    void SetUp() override {
        layer_.define_window(main_window::description());
        layer_.define_window(floating_.definition());
        ASSERT_TRUE(layer_.open_window(main_window::window_id));
        ASSERT_TRUE(layer_.open_window(floating::window_id));
        settle();
    }

    void settle() {
        for (int pass = 0; pass < 20; ++pass) {
            layer_.process_pending();
            if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT) == WAIT_TIMEOUT) {
                return;
            }
        }
    }

    HWND main(const Text& control = {}) const {
        return static_cast<HWND>(layer_.native_handle({main_window::window_id, control}));
    }
    // Where a control of the main window shows: its own client area, or for
    // a label the window draws, its place in the window's.
    struct Shown {
        HWND window = nullptr;
        RECT area{};
        HFONT font = nullptr;
    };
    Shown shown_in_main(const Text& control) const {
        const ControlRef ref{main_window::window_id, control};
        Shown shown{main(control), {}, static_cast<HFONT>(layer_.native_font(ref))};
        if (shown.window) {
            GetClientRect(shown.window, &shown.area);
            shown.font = reinterpret_cast<HFONT>(SendMessageW(shown.window, WM_GETFONT, 0, 0));
        } else if (const std::optional<Rect> place = layer_.label_place(ref)) {
            shown.window = main();
            shown.area = {place->left, place->top, place->left + place->width,
                          place->top + place->height};
        }
        return shown;
    }
    // Where a label of the main window stands in its client area.
    RECT main_label_rect(const Text& label) const {
        const std::optional<Rect> place = layer_.label_place({main_window::window_id, label});
        return place ? RECT{place->left, place->top, place->left + place->width,
                            place->top + place->height}
                     : RECT{};
    }
    HWND floating(const Text& control = {}) const {
        return static_cast<HWND>(layer_.native_handle({floating::window_id, control}));
    }

    zorvane::test::TemporaryProgramDirectory folder_;
    core::LocalFileSystem files_{folder_.directory()};
    zorvane::test::ScriptedQuoteClient client_;
    quotes::QuoteService quotes_{client_, "quotes.test"};
    win32::Win32WindowLayer layer_;
    floating::FloatingWindow floating_{layer_, files_, quotes_};
};

TEST_F(DisplayScale, TheProgramIsAwareOfEachScreensScaleAndDrawsWithTheCommonControls6) {
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_PER_MONITOR_AWARE);
    // The prefix's scale reached the program: this run tests what it says.
    ASSERT_EQ(GetDpiForWindow(main()), static_cast<UINT>(test_dpi()));
    // Only the buttons of the common controls 6 know their ideal size.
    for (const Text& button : {Text(names::read_button), Text(names::floating_box)}) {
        SCOPED_TRACE(button);
        SIZE ideal{};
        EXPECT_TRUE(
            SendMessageW(main(button), BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
        EXPECT_GT(ideal.cx, 0);
    }
}

// The default GUI font, 12 pixels of the layout; a face standing in for
// SimSun may be taken smaller, down to three quarters, until its digits fit
// as SimSun's do.
void expect_default_font_at(HWND control, int dpi) {
    const int height = font_height(control);
    EXPECT_LE(height, at_dpi(12, dpi));
    EXPECT_GE(height, at_dpi(9, dpi));
}

// The main window's outer size at dpi: the layout's times the scale, but for
// the frame, which is the system's at that scale (its borders do not grow
// with the scale under every system).
void expect_outer_size_at(HWND window, int dpi) {
    const SIZE frame_96 = frame_at(window, 96);
    const SIZE frame = frame_at(window, dpi);
    RECT outer{};
    GetWindowRect(window, &outer);
    const int slack_x = std::abs(frame.cx - at_dpi(frame_96.cx, dpi)) + (dpi == 96 ? 0 : 1);
    const int slack_y = std::abs(frame.cy - at_dpi(frame_96.cy, dpi)) + (dpi == 96 ? 0 : 1);
    EXPECT_LE(std::abs(outer.right - outer.left - at_dpi(435, dpi)), slack_x);
    EXPECT_LE(std::abs(outer.bottom - outer.top - at_dpi(417, dpi)), slack_y);
}

// Controls at their places in the client area, each the layout's times the scale.
void expect_controls_at(int dpi, const std::vector<std::pair<HWND, RECT>>& controls) {
    for (const auto& [control, layout] : controls) {
        SCOPED_TRACE(wide_text(control).c_str());
        const RECT place = client_rect_of(control);
        expect_scaled(place.left, layout.left, dpi, "left");
        expect_scaled(place.top, layout.top, dpi, "top");
        expect_scaled(place.right, layout.right, dpi, "right");
        expect_scaled(place.bottom, layout.bottom, dpi, "bottom");
    }
}

TEST_F(DisplayScale, TheMainWindowAndItsControlsAreTheLayoutsTimesTheScale) {
    const int dpi = test_dpi();
    // Edit boxes, buttons and the check box keep their rectangles; labels
    // their left, top and height (their width is the room their text has).
    const SlotControls& first = slot_controls()[0];
    const SlotControls& last = slot_controls()[7];
    const std::vector<std::pair<HWND, RECT>> controls = {
        {main(first.code_box), {16, 32, 61, 56}},
        {main(first.shares_box), {64, 32, 104, 56}},
        {main(last.cost_box), {112, 256, 152, 280}},
        {main(Text(names::page_number_box)), {288, 320, 320, 336}},
        {main(Text(names::next_page_button)), {272, 336, 336, 360}},
        {main(Text(names::save_button)), {344, 320, 424, 344}},
        {main(Text(names::floating_box)), {344, 344, 424, 368}},
    };
    expect_controls_at(dpi, controls);
    // The client area is the layout's (its outer size less the frame at 96
    // DPI) times the scale, the outer size that and the frame at this scale.
    const SIZE frame_96 = frame_at(main(), 96);
    const SIZE frame = frame_at(main(), dpi);
    RECT outer{};
    RECT client{};
    GetWindowRect(main(), &outer);
    GetClientRect(main(), &client);
    expect_scaled(client.right, 435 - frame_96.cx, dpi, "client width");
    expect_scaled(client.bottom, 417 - frame_96.cy, dpi, "client height");
    EXPECT_EQ(outer.right - outer.left, client.right + frame.cx);
    EXPECT_EQ(outer.bottom - outer.top, client.bottom + frame.cy);
    expect_outer_size_at(main(), dpi);
    const struct {
        Text label;
        int left;
        int top;
        int height;
    } labels[] = {
        {first.name_label, 176, 32, 16},
        {last.profit_label, 360, 256, 16},
        {"标签4", 16, 344, 24},
    };
    for (const auto& label : labels) {
        SCOPED_TRACE(label.label);
        const RECT place = main_label_rect(label.label);
        expect_scaled(place.left, label.left, dpi, "left");
        expect_scaled(place.top, label.top, dpi, "top");
        expect_scaled(place.bottom - place.top, label.height, dpi, "height");
    }
}

TEST_F(DisplayScale, FontsAreTheLayoutsHeightsTimesTheScale) {
    const int dpi = test_dpi();
    // The floating window's faces are named at 16 and 19 pixels.
    expect_scaled(font_height(floating("股票名")), 16, dpi, "股票名");
    expect_scaled(font_height(floating("涨跌")), 19, dpi, "涨跌");
    for (const Text& control :
         {slot_controls()[0].code_box, Text(names::read_button), Text(names::floating_box)}) {
        SCOPED_TRACE(control);
        expect_default_font_at(main(control), dpi);
    }
}

TEST_F(DisplayScale, WhatShowsWholeAt96DpiShowsWholeAtEveryScale) {
    const SlotControls& first = slot_controls()[0];
    layer_.assign_property({main_window::window_id, first.code_box}, Property::edit_text,
                           Text("888888"));
    const struct {
        Text label;
        Text value;
    } values[] = {
        {first.name_label, "浦发银行"},
        {first.price_label, "10.23"},
        {first.change_label, "-1.19%"},
        {first.profit_label, "-1234.56"},
    };
    for (const auto& value : values) {
        layer_.assign_property({main_window::window_id, value.label}, Property::label_text,
                               value.value);
    }
    settle();
    const struct {
        Text control;
        std::wstring text;
    } rows[] = {
        {Text(names::floating_box), L"启用悬浮窗"},
        {Text(names::read_button), L"读取数据"},
        {Text(names::previous_page_button), L"上一页"},
        {first.code_box, L"888888"},
        {first.name_label, L"浦发银行"},
        {first.price_label, L"10.23"},
        {first.change_label, L"-1.19%"},
        {first.profit_label, L"-1234.56"},
    };
    auto whole = [this](const Text& name, const std::wstring& text) {
        const Shown shown = shown_in_main(name);
        return shown.window && shown.font &&
               shows_whole(screen_ink(shown.window, shown.area), text_ink(text, shown.font));
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.control);
        EXPECT_TRUE(whole(row.control, row.text));
    }
    // The check itself: eight digits in the page number box, 32 pixels wide,
    // scroll out of sight in part.
    layer_.assign_property({main_window::window_id, Text(names::page_number_box)},
                           Property::edit_text, Text("88888888"));
    settle();
    EXPECT_FALSE(whole(Text(names::page_number_box), L"88888888"));
    // A push button knows the size its caption needs.
    for (const Text& button : {Text(names::read_button), Text(names::save_button),
                               Text(names::previous_page_button), Text(names::next_page_button)}) {
        SCOPED_TRACE(button);
        SIZE ideal{};
        SendMessageW(main(button), BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
        const RECT place = client_rect_of(main(button));
        EXPECT_LE(ideal.cx, place.right - place.left);
        EXPECT_LE(ideal.cy, place.bottom - place.top);
    }
}

// The widest figures the quote service and the profit computation give show
// whole at every scale: each fits its label, and the label's ink reaches the
// last character. This file's literals are GBK, and so are the figures.
TEST_F(DisplayScale, TheWidestFiguresShowWholeAtEveryScale) {
    const int dpi = test_dpi();
    for (const test::WidestFigure& figure : test::widest_figures) {
        layer_.assign_property({main_window::window_id, Text(figure.label)}, Property::label_text,
                               Text(figure.text));
    }
    settle();
    for (const test::WidestFigure& figure : test::widest_figures) {
        SCOPED_TRACE(figure.label);
        const ControlRef label{main_window::window_id, Text(figure.label)};
        const std::wstring text = win32::to_wide(Text(figure.text));
        const std::optional<int> width = layer_.drawn_text_width(label);
        const std::optional<int> all_but_last =
            layer_.drawn_text_width(label, win32::from_wide(text.substr(0, text.size() - 1)));
        ASSERT_TRUE(width && all_but_last);
        // Any pixel plainly darker than the window's grey is ink here: the
        // smoothed strokes of a small face are grey, not dark.
        const Ink ink = screen_ink(main(), main_label_rect(label.control), 200);
        EXPECT_LE(at_dpi(*width, dpi), ink.width + at_dpi(1, dpi));
        int rightmost = -1;
        for (int x = 0; x < ink.width; ++x) {
            for (int y = 0; y < ink.height; ++y) {
                rightmost = ink.at(x, y) ? x : rightmost;
            }
        }
        EXPECT_GT(rightmost, at_dpi(*all_but_last, dpi)) << "the last character shows";
    }
}

// The closing question, read off the screen while it is open, then answered No.
struct QuestionSeen {
    bool seen = false;
    bool text_whole = false;
    std::vector<std::pair<std::wstring, bool>> buttons_fit;
};

QuestionSeen* question_seen = nullptr;

void CALLBACK look_at_question(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = FindWindowW(L"#32770", L"关闭提示");
    if (!box || !IsWindowVisible(box) || !question_seen || question_seen->seen) {
        return;
    }
    question_seen->seen = true;
    KillTimer(nullptr, timer);
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t kind[16] = {};
        GetClassNameW(child, kind, 16);
        const std::wstring text = wide_text(child);
        auto* font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
        if (_wcsicmp(kind, L"Static") == 0 && text == L"是否保留悬浮窗?" && font) {
            question_seen->text_whole = shows_whole(screen_ink(child), text_ink(text, font));
        } else if (_wcsicmp(kind, L"Button") == 0 && IsWindowVisible(child)) {
            SIZE ideal{};
            SendMessageW(child, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
            RECT place{};
            GetClientRect(child, &place);
            question_seen->buttons_fit.emplace_back(text, ideal.cx <= place.right &&
                                                              ideal.cy <= place.bottom);
        }
    }
    PostMessageW(box, WM_COMMAND, IDNO, 0);
}

TEST_F(DisplayScale, TheClosingQuestionShowsItsTextAndButtonsWhole) {
    QuestionSeen seen;
    question_seen = &seen;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &look_at_question);
    const MessageAnswer answer = layer_.show_message("是否保留悬浮窗?", message_yes_no, "关闭提示");
    KillTimer(nullptr, timer);
    question_seen = nullptr;
    EXPECT_EQ(answer, MessageAnswer::no);
    ASSERT_TRUE(seen.seen);
    EXPECT_TRUE(seen.text_whole);
    EXPECT_EQ(seen.buttons_fit.size(), 2u);
    for (const auto& [caption, fits] : seen.buttons_fit) {
        EXPECT_TRUE(fits) << caption.size() << " characters do not fit their button";
    }
}

TEST_F(DisplayScale, TheFloatingWindowIsTheLayoutsCircleNearTheScreensTopRightCorner) {
    const int dpi = test_dpi();
    RECT outer{};
    GetWindowRect(floating(), &outer);
    expect_scaled(outer.right - outer.left, 100, dpi, "width");
    expect_scaled(outer.bottom - outer.top, 100, dpi, "height");
    // At the primary screen's width less 150 pixels of the layout, 100 down.
    EXPECT_LE(std::abs(outer.left - (GetSystemMetrics(SM_CXSCREEN) - at_dpi(150, dpi))),
              dpi == 96 ? 0 : 1);
    expect_scaled(outer.top, 100, dpi, "top");
    EXPECT_EQ(layer_.primary_screen_width(), MulDiv(GetSystemMetrics(SM_CXSCREEN), 96, dpi));
    // The circle fills the window, whatever its size.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(floating(), region), ERROR);
    RECT bounds{};
    GetRgnBox(region, &bounds);
    const int side = outer.right - outer.left;
    EXPECT_GE(bounds.right - bounds.left, side - 1);
    EXPECT_TRUE(PtInRegion(region, side / 2, side / 2));
    EXPECT_TRUE(PtInRegion(region, side / 2, 1));
    EXPECT_FALSE(PtInRegion(region, side / 10, side / 10));
    DeleteObject(region);
    // Its labels are laid out at the scale too.
    const RECT name = client_rect_of(floating("股票名"));
    expect_scaled(name.left, 16, dpi, "股票名 left");
    expect_scaled(name.top, 24, dpi, "股票名 top");
    expect_scaled(name.bottom, 48, dpi, "股票名 bottom");
}

// The notification area shows the icon at the system's small-icon size for
// the scale, which the icon file holds as an image of its own.
TEST_F(DisplayScale, TheTrayIconIsTheSmallIconSizeOfTheScale) {
    layer_.update_tray_icon(main_window::window_id, assets::program_icon(), "Zorvane");
    auto* icon = static_cast<HICON>(layer_.native_tray_icon(main_window::window_id));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(colour), &colour);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    const int side = GetSystemMetricsForDpi(SM_CXSMICON, static_cast<UINT>(test_dpi()));
    EXPECT_EQ(colour.bmWidth, side);
    expect_scaled(side, 16, test_dpi(), "small icon");
    layer_.update_tray_icon(main_window::window_id, {}, {});
}

// A window dragged to a screen of another scale, or the scale changed while
// the program runs: the system suggests a rectangle, and the window takes
// it, laid out anew at the new scale.
TEST_F(DisplayScale, AWindowMovedToAScreenOfAnotherScaleIsLaidOutAnewWhereTheSystemSays) {
    const SlotControls& first = slot_controls()[0];
    // The default font at 96 DPI, whichever face it is: at every scale the
    // same face, that height times the scale.
    std::optional<int> default_height_96;
    for (const int dpi : scales) {
        SCOPED_TRACE(dpi);
        for (HWND window : {main(), floating()}) {
            // The size the window asks for at that scale, then the change.
            SIZE asked{};
            const WPARAM both = MAKEWPARAM(dpi, dpi);
            SendMessageW(window, WM_GETDPISCALEDSIZE, both, reinterpret_cast<LPARAM>(&asked));
            RECT suggested{40, 30, 40 + asked.cx, 30 + asked.cy};
            SendMessageW(window, WM_DPICHANGED, both, reinterpret_cast<LPARAM>(&suggested));
            settle();
            RECT outer{};
            GetWindowRect(window, &outer);
            EXPECT_EQ(outer.left, 40);
            EXPECT_EQ(outer.top, 30);
        }
        expect_outer_size_at(main(), dpi);
        expect_controls_at(dpi, {{main(first.code_box), {16, 32, 61, 56}},
                                 {main(Text(names::floating_box)), {344, 344, 424, 368}}});
        expect_default_font_at(main(first.code_box), dpi);
        if (!default_height_96) {
            default_height_96 = font_height(main(first.code_box));
        }
        EXPECT_LE(std::abs(font_height(main(first.code_box)) - at_dpi(*default_height_96, dpi)), 1);
        expect_scaled(font_height(floating("股票名")), 16, dpi, "股票名");
        RECT round{};
        GetWindowRect(floating(), &round);
        expect_scaled(round.right - round.left, 100, dpi, "floating window");
    }
}

} // namespace
} // namespace zorvane::ui
