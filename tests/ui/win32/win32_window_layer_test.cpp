// The Win32 window layer on a real Windows (wine). It joins the window
// layers' shared suite through its driver (win32_layer_driver.cpp); the tests
// here are about what only the Win32 layer has: its window styles and
// regions, the wide-character edge of its texts, messages sent into a
// running handler, the shell's tray entry, its pictures and its error box.
// Texts given to the layer are GBK bytes, written as escapes; the wide
// literals are what the screen shows.

#include "assets/program_icon.h"
#include "core/encoding.h"
#include "core/fatal_stop.h"
#include "main_window/controls.h"
#include "main_window/description.h"
#include "tests/ui/conformance/window_layer_conformance.h"
#include "tests/ui/widest_figures.h"
#include "tests/ui/win32/drawn_pixels.h"
#include "tests/ui/win32/png_pictures.h"
#include "tests/ui/win32/win32_layer_driver.h"
#include "ui/label_space.h"
#include "ui/win32/pictures.h"
#include "ui/win32/win32_hooks.h"
#include "ui/win32/win32_text.h"
#include "ui/win32/win32_window_layer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <oleacc.h>
#include <shellapi.h>
#include <wincodec.h>
#include <windows.h>

namespace zorvane::ui {
namespace {

using namespace std::chrono_literals;

const WindowId test_window = "test";

std::wstring window_text(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Whether the shell holds the window's tray entry, asked of the shell itself.
bool shell_has_entry(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = static_cast<UINT>(win32_tray_id);
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

class Win32LayerTest : public ::testing::Test {
protected:
    Win32LayerTest()
        : driver_(std::make_unique<Win32Driver>())
        , layer_(&driver_->win32_layer()) {
        definition_ = test_main_window(test_window);
        definition_.title = "Zorvane \xb9\xc9\xc6\xb1"; // 股票
        definition_.on_created = [this] { events_.push_back("created"); };
        definition_.on_moved = [this] {
            events_.push_back("moved " + std::to_string(number_property(*layer_, {test_window, ""},
                                                                        Property::window_state)));
        };
        definition_.on_will_be_destroyed = [this] { events_.push_back("destroyed"); };
        definition_.on_tray_event = [this](TrayEvent code) {
            events_.push_back("tray " + std::to_string(static_cast<int>(code)));
        };
        ControlDefinition label = test_control(ControlKind::label, "name");
        label.text = "\xb9\xc9\xc6\xb1 &A"; // 股票 &A
        // With a mouse handler of its own the label is a window, which
        // screen readers read out.
        label.on_right_button = [this] { events_.push_back("name right button"); };
        definition_.controls.push_back(label);
        const std::pair<const char*, core::InputRule> boxes[] = {
            {"any", core::InputRule::any},
            {"code", core::InputRule::stock_code},
            {"shares", core::InputRule::share_count},
            {"cost", core::InputRule::cost_price},
        };
        for (const auto& [name, rule] : boxes) {
            definition_.controls.push_back(test_control(ControlKind::edit_box, name, rule));
        }
        // The code box away from the corner, to see it placed.
        definition_.controls[2].left = 10;
        definition_.controls[2].top = 40;
        ControlDefinition box = test_control(ControlKind::check_box, "box");
        box.on_clicked = [this] { events_.push_back("box clicked"); };
        definition_.controls.push_back(box);
        ControlDefinition button = test_control(ControlKind::button, "button");
        button.on_clicked = [this] {
            if (on_button_) {
                on_button_();
            }
        };
        definition_.controls.push_back(button);
    }

    ~Win32LayerTest() override { driver_.reset(); }

    void open() {
        layer_->define_window(definition_);
        ASSERT_TRUE(layer_->open_window(test_window));
        driver_->settle();
    }

    HWND hwnd(const Text& name = {}) const { return driver_->hwnd({test_window, name}); }

    // Where a label stands in its window's client area.
    RECT label_area(const ControlRef& label) const {
        const std::optional<Rect> place = layer_->label_place(label);
        return place ? RECT{place->left, place->top, place->left + place->width,
                            place->top + place->height}
                     : RECT{};
    }

    void add_timer(const Text& name, int interval, Handler handler) {
        ControlDefinition timer = test_control(ControlKind::timer, name);
        timer.interval_ms = interval;
        timer.on_periodic = std::move(handler);
        definition_.controls.push_back(timer);
    }

    // Handles messages until done() holds; the bound only stops a broken test.
    template <typename Done>
    bool pump_until(Done done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            layer_->process_pending();
            if (!done()) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            }
        }
        return done();
    }

    std::size_t count(const std::string& event) const {
        return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), event));
    }

    std::unique_ptr<Win32Driver> driver_;
    win32::Win32WindowLayer* layer_;
    WindowDefinition definition_;
    std::vector<std::string> events_;
    Handler on_button_;
};

TEST_F(Win32LayerTest, AFixedFrameWithAChineseTitleAndControlsAtTheirPlaces) {
    open();
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd(), GWL_STYLE));
    EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_EQ(window_text(hwnd()), L"Zorvane 股票");
    EXPECT_EQ(layer_->primary_screen_width(), GetSystemMetrics(SM_CXSCREEN));

    // Controls sit at their places in the client area.
    RECT place{};
    GetWindowRect(hwnd("code"), &place);
    MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(place.left, 10);
    EXPECT_EQ(place.top, 40);
    EXPECT_EQ(place.right - place.left, 60);
    EXPECT_EQ(place.bottom - place.top, 24);
}

// What a label shows: how many of its pixels are reddish, and whether its
// far corner, where no text reaches, shows the window's background.
struct LabelPixels {
    int reddish = 0;
    bool background_in_corner = false;
};

// The label is an area of the window's client area, which draws it.
LabelPixels label_pixels_in(HDC dc, const RECT& area, Colour background) {
    LabelPixels seen;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF pixel = GetPixel(dc, x, y);
            seen.reddish += GetRValue(pixel) > 0xA0 && GetBValue(pixel) < 0x80 ? 1 : 0;
        }
    }
    seen.background_in_corner = GetPixel(dc, area.right - 2, area.bottom - 2) == background;
    return seen;
}

LabelPixels label_pixels(HWND window, const RECT& area, Colour background) {
    HDC dc = GetDC(window);
    const LabelPixels seen = label_pixels_in(dc, area, background);
    ReleaseDC(window, dc);
    return seen;
}

// Whether a paint of an area of the window's client area is still to come.
bool paint_pending(HWND window, const RECT& area) {
    HRGN pending = CreateRectRgn(0, 0, 0, 0);
    const bool some =
        GetUpdateRgn(window, pending, FALSE) > NULLREGION && RectInRegion(pending, &area);
    DeleteObject(pending);
    return some;
}

ControlDefinition red_label(const Text& name, int left, int top, Text text) {
    ControlDefinition label = test_control(ControlKind::label, name);
    label.left = left;
    label.top = top;
    label.width = 80;
    label.text = std::move(text);
    label.text_colour = red;
    return label;
}

// Labels are painted over the window's background: the text in its colour,
// the background all around it, nothing left of a text they no longer show,
// a handler's change on the window as soon as its message is handled, and
// what changed while the window was hidden once it shows again.
TEST_F(Win32LayerTest, LabelsShowTheirLatestTextOverTheWindowsBackground) {
    constexpr Colour background = 0x00C08040;
    definition_.background = background;
    definition_.controls.push_back(red_label("price", 200, 10, "8888"));
    open();
    const ControlRef price_label{test_window, "price"};
    const RECT label = label_area(price_label);
    const auto shown = [this, label] { return label_pixels(hwnd(), label, background); };

    ASSERT_TRUE(pump_until([&] { return shown().reddish > 0; })) << "the text in its colour";
    EXPECT_TRUE(shown().background_in_corner);

    layer_->assign_property(price_label, Property::label_text, Text());
    EXPECT_TRUE(pump_until([&] { return shown().reddish == 0; })) << "no trace of the old text";
    EXPECT_TRUE(shown().background_in_corner);

    // Drawn when the click's message returns, with no paint of its own to come.
    on_button_ = [&] { layer_->assign_property(price_label, Property::label_text, Text("8888")); };
    ASSERT_TRUE(driver_->click({test_window, "button"}));
    EXPECT_GT(shown().reddish, 0) << "the text a handler set";
    EXPECT_FALSE(paint_pending(hwnd(), label));
    EXPECT_TRUE(shown().background_in_corner);

    // Waits for the text and the background together: a window shown again
    // may show neither until it is painted.
    const auto showing = [&](bool text) {
        const LabelPixels now = shown();
        return (now.reddish > 0) == text && now.background_in_corner;
    };
    layer_->assign_property(price_label, Property::label_text, Text());
    ASSERT_TRUE(pump_until([&] { return showing(false); }));
    ShowWindow(hwnd(), SW_HIDE);
    layer_->assign_property(price_label, Property::label_text, Text("8888"));
    layer_->process_pending();
    ShowWindow(hwnd(), SW_SHOW);
    EXPECT_TRUE(pump_until([&] { return showing(true); })) << "the text set while hidden";
}

// The window draws its changed labels on a DC of its own, kept from one
// change to the next: after the window moved, a change is drawn where the
// window now stands, read here through a DC of the system's cache, which
// knows nothing of the window's own.
TEST_F(Win32LayerTest, ALabelChangedAfterItsWindowMovedIsDrawnWhereItNowStands) {
    constexpr Colour background = 0x00C08040;
    definition_.background = background;
    definition_.controls.push_back(red_label("price", 200, 10, Text()));
    open();
    const ControlRef price_label{test_window, "price"};
    const RECT label = label_area(price_label);
    const auto on_screen = [&] {
        HDC dc = GetDCEx(hwnd(), nullptr, DCX_CACHE);
        const LabelPixels seen = label_pixels_in(dc, label, background);
        ReleaseDC(hwnd(), dc);
        return seen;
    };
    const auto set_price = [&](const char* text) {
        on_button_ = [&, text] {
            layer_->assign_property(price_label, Property::label_text, Text(text));
        };
        return driver_->click({test_window, "button"});
    };
    ASSERT_TRUE(set_price("8888"));
    ASSERT_TRUE(pump_until([&] { return on_screen().reddish > 0; })) << "drawn before the move";

    RECT outer{};
    GetWindowRect(hwnd(), &outer);
    SetWindowPos(hwnd(), nullptr, outer.left + 64, outer.top + 48, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(set_price(""));
    ASSERT_TRUE(pump_until([&] {
        const LabelPixels now = on_screen();
        return now.reddish == 0 && now.background_in_corner;
    })) << "the window moved and shows no text";

    ASSERT_TRUE(set_price("8888"));
    EXPECT_FALSE(paint_pending(hwnd(), label));
    EXPECT_GT(on_screen().reddish, 0) << "the change drawn where the window stands now";
}

// Labels changed by timers that keep falling due are drawn all the same.
TEST_F(Win32LayerTest, LabelsChangedByTimersFallingDueTogetherAreDrawn) {
    constexpr Colour background = 0x00C08040;
    definition_.background = background;
    for (const char* name : {"first", "second"}) {
        definition_.controls.push_back(red_label(name, 200, name[0] == 'f' ? 10 : 40, Text()));
        add_timer(Text(name) + " timer", USER_TIMER_MINIMUM, [this, name] {
            layer_->assign_property({test_window, name}, Property::label_text, Text("8888"));
        });
    }
    open();
    for (const char* name : {"first", "second"}) {
        SCOPED_TRACE(name);
        const RECT label = label_area({test_window, name});
        EXPECT_TRUE(
            pump_until([&] { return label_pixels(hwnd(), label, background).reddish > 0; }));
    }
}

TEST_F(Win32LayerTest, TextsCrossAsGbkThroughTheWideControls) {
    open();
    // Labels show plain text: the & is no mnemonic.
    EXPECT_EQ(window_text(hwnd("name")), L"股票 &A");
    EXPECT_TRUE(GetWindowLongPtrW(hwnd("name"), GWL_STYLE) & SS_NOPREFIX);

    struct Row {
        const char* name;
        Text gbk;
        std::wstring shown;
    };
    const Row rows[] = {
        {"ascii", "600000", L"600000"},
        {"chinese", "\xc6\xd6\xb7\xa2\xd2\xf8\xd0\xd0", L"浦发银行"},
        {"full width", "\xa3\xa8\xa3\xa9", L"（）"},
        {"empty", "", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        layer_->assign_property({test_window, "name"}, Property::label_text, row.gbk);
        EXPECT_EQ(window_text(hwnd("name")), row.shown);
        EXPECT_EQ(text_property(*layer_, {test_window, "name"}, Property::label_text), row.gbk);
        layer_->assign_property({test_window, "any"}, Property::edit_text, row.gbk);
        EXPECT_EQ(window_text(hwnd("any")), row.shown);
        // What the user typed is read from the control and converted back.
        SetWindowTextW(hwnd("any"), row.shown.c_str());
        SendMessageW(hwnd("any"), EM_SETMODIFY, TRUE, 0);
        EXPECT_EQ(text_property(*layer_, {test_window, "any"}, Property::edit_text), row.gbk);
    }
    layer_->assign_property({test_window, ""}, Property::label_text, Text("\xd0\xc5\xcf\xa2"));
    EXPECT_EQ(window_text(hwnd()), L"信息");

    // Whoever reads a label (a screen reader) may offer a buffer too short.
    layer_->assign_property({test_window, "name"}, Property::label_text,
                            Text("\xc6\xd6\xb7\xa2\xd2\xf8\xd0\xd0")); // 浦发银行
    EXPECT_EQ(SendMessageW(hwnd("name"), WM_GETTEXTLENGTH, 0, 0), 4);
    wchar_t cut[3] = {L'x', L'x', L'x'};
    EXPECT_EQ(SendMessageW(hwnd("name"), WM_GETTEXT, 3, reinterpret_cast<LPARAM>(cut)), 2);
    EXPECT_EQ(std::wstring(cut), L"浦发");
}

// A child of a window's client object as a screen reader reads it.
struct AccessibleChild {
    LONG role = 0;
    LONG state = 0;
    std::wstring name;
    RECT place{}; // on the screen
};

// The client object's children that are simple elements (its own, not the
// objects of child windows), by child id.
std::vector<AccessibleChild> simple_children(IAccessible& client) {
    std::vector<AccessibleChild> children;
    LONG count = 0;
    if (FAILED(client.get_accChildCount(&count))) {
        return children;
    }
    for (LONG id = 1; id <= count; ++id) {
        VARIANT child{};
        child.vt = VT_I4;
        child.lVal = id;
        IDispatch* object = nullptr;
        if (client.get_accChild(child, &object) != S_FALSE) {
            if (object) {
                object->Release();
            }
            continue;
        }
        AccessibleChild read;
        VARIANT role{};
        VARIANT state{};
        BSTR name = nullptr;
        long left = 0;
        long top = 0;
        long width = 0;
        long height = 0;
        if (SUCCEEDED(client.get_accRole(child, &role)) && role.vt == VT_I4) {
            read.role = role.lVal;
        }
        if (SUCCEEDED(client.get_accState(child, &state)) && state.vt == VT_I4) {
            read.state = state.lVal;
        }
        if (SUCCEEDED(client.get_accName(child, &name)) && name) {
            read.name = std::wstring(name, SysStringLen(name));
            SysFreeString(name);
        }
        if (SUCCEEDED(client.accLocation(&left, &top, &width, &height, child))) {
            read.place = RECT{left, top, left + width, top + height};
        }
        children.push_back(read);
    }
    return children;
}

const AccessibleChild* child_named(const std::vector<AccessibleChild>& children,
                                   const std::wstring& name) {
    const auto found =
        std::find_if(children.begin(), children.end(),
                     [&](const AccessibleChild& child) { return child.name == name; });
    return found == children.end() ? nullptr : &*found;
}

// Name changes heard by a listener of this process: the window, object and
// child.
using Renamed = std::tuple<HWND, LONG, LONG>;
std::vector<Renamed>& renamed() {
    static std::vector<Renamed> heard;
    return heard;
}

void CALLBACK record_renamed(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD,
                             DWORD) {
    renamed().emplace_back(window, object, child);
}

// Labels the window draws have no window a screen reader could read: the
// window's client object gives each as a static text with the label's latest
// text and its place on the screen, beside the child controls the system
// gives, and listeners hear when a text changes; a client that holds the
// object after the window is gone is told so.
TEST_F(Win32LayerTest, ScreenReadersReadTheDrawnLabelsAsStaticTexts) {
    definition_.controls.push_back(red_label("price", 200, 10, "8888"));
    definition_.controls.push_back(
        red_label("stock", 200, 40, "\xc6\xd6\xb7\xa2\xd2\xf8\xd0\xd0")); // 浦发银行
    open();
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IAccessible* client = nullptr;
    ASSERT_HRESULT_SUCCEEDED(AccessibleObjectFromWindow(hwnd(), static_cast<DWORD>(OBJID_CLIENT),
                                                        __uuidof(IAccessible),
                                                        reinterpret_cast<void**>(&client)));
    ASSERT_NE(client, nullptr);

    // The label with a window of its own and the other controls stay the
    // system's objects, ahead of the drawn labels.
    LONG count = 0;
    ASSERT_HRESULT_SUCCEEDED(client->get_accChildCount(&count));
    std::vector<AccessibleChild> children = simple_children(*client);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_GT(count, 2);

    const auto screen_place = [this](const Text& label) {
        RECT place = label_area({test_window, label});
        MapWindowPoints(hwnd(), nullptr, reinterpret_cast<POINT*>(&place), 2);
        return place;
    };
    struct Row {
        const char* label;
        std::wstring name;
    };
    for (const Row& row : {Row{"price", L"8888"}, Row{"stock", L"浦发银行"}}) {
        SCOPED_TRACE(row.label);
        const AccessibleChild* read = child_named(children, row.name);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role, ROLE_SYSTEM_STATICTEXT);
        EXPECT_EQ(read->state, STATE_SYSTEM_READONLY);
        const RECT place = screen_place(row.label);
        EXPECT_TRUE(EqualRect(&read->place, &place));
    }

    // A changed text reads at once, in the children's order, and listeners
    // hear of it; a hidden window's labels are invisible.
    renamed().clear();
    HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, &record_renamed,
                        GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    layer_->assign_property({test_window, "price"}, Property::label_text,
                            Text("\xd5\xc7\xcd\xa3 +10.00%")); // 涨停
    const Renamed price_renamed{hwnd(), OBJID_CLIENT, count - 1};
    EXPECT_TRUE(pump_until([&] {
        return std::find(renamed().begin(), renamed().end(), price_renamed) != renamed().end();
    }));
    UnhookWinEvent(hook);
    ShowWindow(hwnd(), SW_HIDE);
    children = simple_children(*client);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].name, L"涨停 +10.00%");
    EXPECT_EQ(children[1].name, L"浦发银行");
    EXPECT_EQ(children[0].state, STATE_SYSTEM_READONLY | STATE_SYSTEM_INVISIBLE);

    // The point at a label's middle finds it.
    RECT price = screen_place("price");
    VARIANT found{};
    ShowWindow(hwnd(), SW_SHOW);
    ASSERT_HRESULT_SUCCEEDED(
        client->accHitTest((price.left + price.right) / 2, (price.top + price.bottom) / 2, &found));
    ASSERT_EQ(found.vt, VT_I4);
    EXPECT_EQ(found.lVal, count - 1);

    PostMessageW(hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(pump_until([&] { return !layer_->window_exists(test_window); }));
    EXPECT_EQ(client->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
    VARIANT self{};
    self.vt = VT_I4;
    BSTR name = nullptr;
    EXPECT_EQ(client->get_accName(self, &name), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(name, nullptr);
    client->Release();
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
}

// Bytes that do not decode show as U+FFFD, never vanish, and an unedited box
// still gives back the bytes it was given. Once the user edits the box, what
// the screen showed comes back: U+FFFD, which GBK lacks, as "?".
TEST_F(Win32LayerTest, UndecodableBytesShowAsReplacementAndReadBackUnchanged) {
    open();
    const struct {
        const char* name;
        Text gbk;
        std::wstring shown;
        Text typed_back;
    } rows[] = {
        {"lone lead byte at the end", "A\xb9", L"A\uFFFD", "A?"},
        {"invalid byte before a valid pair", "\xff\xb9\xc9", L"\uFFFD股", "?\xb9\xc9"},
        {"0x7F is no trail", "\xc5\x7f", L"\uFFFD\x7f", "?\x7f"},
    };
    const ControlRef label{test_window, "name"};
    const ControlRef box{test_window, "any"};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        layer_->assign_property(label, Property::label_text, row.gbk);
        EXPECT_EQ(window_text(hwnd("name")), row.shown);
        EXPECT_EQ(text_property(*layer_, label, Property::label_text), row.gbk);
        layer_->assign_property(box, Property::edit_text, row.gbk);
        EXPECT_EQ(window_text(hwnd("any")), row.shown);
        EXPECT_EQ(text_property(*layer_, box, Property::edit_text), row.gbk);
        SendMessageW(hwnd("any"), EM_SETMODIFY, TRUE, 0);
        EXPECT_EQ(text_property(*layer_, box, Property::edit_text), row.typed_back);
    }
}

// The main window's code boxes are 45 x 24 in the default GUI font; a code
// of six of the widest digits shows whole there, as it does on a Chinese
// Windows, whatever face stands in for SimSun.
TEST_F(Win32LayerTest, SixDigitsShowWholeInACodeBoxOfTheMainWindow) {
    ControlDefinition code =
        test_control(ControlKind::edit_box, "narrow", core::InputRule::stock_code);
    code.left = 16;
    code.top = 64;
    code.width = 45;
    code.height = 24;
    definition_.controls.push_back(code);
    open();
    for (const char* typed : {"888888", "000000", "-00000"}) {
        SCOPED_TRACE(typed);
        layer_->assign_property({test_window, "narrow"}, Property::edit_text, Text{});
        ASSERT_TRUE(driver_->type({test_window, "narrow"}, typed));
        HWND box = hwnd("narrow");
        EXPECT_EQ(window_text(box), win32::to_wide(typed));
        // Not scrolled: the first character is the first shown.
        EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
        // The last one ends inside the part of the box that shows text.
        RECT shown{};
        SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&shown));
        const auto last = static_cast<DWORD>(SendMessageW(box, EM_POSFROMCHAR, 5, 0));
        HDC dc = GetDC(box);
        HGDIOBJ previous =
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
        SIZE digit{};
        GetTextExtentPoint32W(dc, win32::to_wide(typed).c_str() + 5, 1, &digit);
        SelectObject(dc, previous);
        ReleaseDC(box, dc);
        EXPECT_LE(static_cast<LONG>(static_cast<short>(LOWORD(last))) + digit.cx, shown.right);
    }
}

// What a window's client area shows, as 0x00RRGGBB pixels, rows from the top.
std::vector<std::uint32_t> client_pixels(HWND window, int& width, int& height) {
    RECT client{};
    GetClientRect(window, &client);
    width = client.right;
    height = client.bottom;
    HDC source = GetDC(window);
    std::vector<std::uint32_t> pixels = test::drawn_pixels(source, width, height, [&](HDC memory) {
        BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    });
    ReleaseDC(window, source);
    return pixels;
}

// Keeps a picture as a bitmap file, to look at.
void save_bitmap(const char* file, const std::vector<std::uint32_t>& pixels, int width,
                 int height) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    const auto bytes = static_cast<DWORD>(pixels.size() * sizeof(std::uint32_t));
    BITMAPFILEHEADER head{};
    head.bfType = 0x4D42; // "BM"
    head.bfOffBits = sizeof(head) + sizeof(header);
    head.bfSize = head.bfOffBits + bytes;
    if (FILE* out = std::fopen(file, "wb")) {
        std::fwrite(&head, sizeof(head), 1, out);
        std::fwrite(&header, sizeof(header), 1, out);
        std::fwrite(pixels.data(), 1, bytes, out);
        std::fclose(out);
    }
}

// The main window showing the widest figures: each label stands where the
// shared rule puts it, its text is drawn whole inside it (the ink reaches
// the last character and stays inside), and no two controls overlap. The
// picture stays in the test's folder as main-window-figures.bmp.
TEST_F(Win32LayerTest, TheWidestFiguresShowWholeInTheMainWindow) {
    const WindowDefinition main = main_window::description();
    ASSERT_TRUE(test::open_main_window_with_widest_figures(*layer_));
    HWND window = driver_->hwnd({main_window::window_id, {}});
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    driver_->settle();
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> pixels = client_pixels(window, width, height);
    save_bitmap("main-window-figures.bmp", pixels, width, height);

    for (const test::WidestFigure& figure : test::widest_figures) {
        SCOPED_TRACE(figure.label);
        const ControlRef label{main_window::window_id, core::utf8_to_gbk(figure.label)};
        const ControlDefinition* definition = nullptr;
        for (const ControlDefinition& control : main.controls) {
            definition = control.name == label.control ? &control : definition;
        }
        ASSERT_NE(definition, nullptr);
        const std::optional<ShownLabel> shown = driver_->shown_label(label);
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->rect,
                  (DriverRect{definition->left, definition->top,
                              label_width(main, *definition, width), definition->height}));
        EXPECT_EQ(driver_->shown_text(label), core::utf8_to_gbk(figure.text));
        EXPECT_LE(shown->text_width, shown->rect.width);
        const std::wstring text = win32::to_wide(core::utf8_to_gbk(figure.text));
        const int all_but_last =
            *layer_->drawn_text_width(label, win32::from_wide(text.substr(0, text.size() - 1)));
        const int ink = test::rightmost_ink(pixels, width, shown->rect.left, shown->rect.top,
                                            shown->rect.width, shown->rect.height);
        EXPECT_GT(ink, all_but_last) << "the last character shows";
        EXPECT_LT(ink, shown->rect.width);
    }

    // The controls with windows of their own, and the labels the window draws.
    std::vector<RECT> controls;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child)) {
            RECT place{};
            GetWindowRect(child, &place);
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
            controls.push_back(place);
        }
    }
    for (const ControlDefinition& control : main.controls) {
        const ControlRef ref{main_window::window_id, control.name};
        if (control.kind == ControlKind::label && !driver_->hwnd(ref)) {
            controls.push_back(label_area(ref));
        }
    }
    EXPECT_GT(controls.size(), 60u);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            RECT common{};
            EXPECT_FALSE(IntersectRect(&common, &controls[i], &controls[j]))
                << controls[i].left << "," << controls[i].top << " and " << controls[j].left << ","
                << controls[j].top;
        }
    }
}

// The session may end, as far as the windows go; only its real end, not one
// called off, ends the program.
TEST_F(Win32LayerTest, TheSessionMayEndAndOnlyItsRealEndEndsTheProgram) {
    definition_.on_session_ending = [this] { events_.push_back("session ending"); };
    open();
    EXPECT_EQ(SendMessageW(hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    SendMessageW(hwnd(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    driver_->settle();
    EXPECT_EQ(count("session ending"), 0u);
    EXPECT_TRUE(layer_->window_exists(test_window));
}

// The normal form a box takes when the focus leaves it is what the control
// shows, not only what the layer reads back.
TEST_F(Win32LayerTest, TheControlShowsTheNormalFormTakenWhenTheFocusLeaves) {
    open();
    struct Row {
        const char* box;
        const char* typed;
        Text normal;
    };
    const Row rows[] = {
        {"cost", "12.3456789", "12.3457"},
        {"shares", "0200", "200"},
        {"shares", "99999999999", "2147483647"},
        {"code", "000001", "000001"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box);
        const ControlRef box{test_window, row.box};
        layer_->assign_property(box, Property::edit_text, Text{});
        ASSERT_TRUE(driver_->type(box, row.typed));
        driver_->leave(box);
        EXPECT_EQ(text_property(*layer_, box, Property::edit_text), row.normal);
        EXPECT_EQ(window_text(hwnd(row.box)), win32::to_wide(row.normal));
    }
}

TEST_F(Win32LayerTest, EventsArrivingInsideAHandlerWaitAndTicksMerge) {
    int ticks = 0;
    add_timer("timer", 100000, [&] { ++ticks; });
    on_button_ = [this, &ticks] {
        // Ticks sent while this handler runs must neither run inside it nor
        // pile up.
        for (int i = 0; i < 3; ++i) {
            SendMessageW(hwnd(), WM_TIMER, 100 + definition_.controls.size() - 1, 0);
        }
        SendMessageW(hwnd("box"), BM_CLICK, 0, 0);
        EXPECT_EQ(ticks, 0);
        EXPECT_EQ(count("box clicked"), 0u);
        events_.push_back("button done");
    };
    open();
    SendMessageW(hwnd("button"), BM_CLICK, 0, 0);
    EXPECT_TRUE(pump_until([&] { return ticks > 0 && count("box clicked") > 0; }));
    layer_->process_pending();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(count("box clicked"), 1u);
}

// Timers of one period tick from one system timer, but each as its own:
// in the definition's order, once a round.
TEST_F(Win32LayerTest, TimersOfOnePeriodTickInTheirOrderOnceARound) {
    for (const char* name : {"first", "second", "third"}) {
        add_timer(name, 50, [this, name] { events_.push_back(name); });
    }
    add_timer("other period", 150, [this] { events_.push_back("other"); });
    open();
    ASSERT_TRUE(pump_until([&] { return count("third") >= 6 && count("other") >= 1; }));

    std::vector<std::string> rounds;
    std::copy_if(events_.begin(), events_.end(), std::back_inserter(rounds),
                 [](const std::string& event) { return event != "other" && event != "created"; });
    rounds.erase(
        std::remove_if(rounds.begin(), rounds.end(),
                       [](const std::string& event) { return event.starts_with("moved"); }),
        rounds.end());
    const char* const order[] = {"first", "second", "third"};
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rounds[i], order[i % 3]);
    }
}

// A round of ticks that holds the thread a long time lets the input that
// came meanwhile go first, and the ticks it put off come once each.
TEST_F(Win32LayerTest, InputComesBeforeTheRestOfASlowRoundOfTicks) {
    bool slow = true;
    add_timer("slow", 100, [&] {
        if (!slow) {
            events_.push_back("slow");
            return;
        }
        slow = false;
        std::this_thread::sleep_for(
            std::chrono::milliseconds(win32::most_ticking_in_a_row_ms + 100));
        driver_->queue_click({test_window, "button"});
        events_.push_back("slow done");
    });
    for (const char* name : {"later1", "later2"}) {
        add_timer(name, 100, [this, name] { events_.push_back(name); });
    }
    on_button_ = [this] { events_.push_back("clicked"); };
    // Clear of the other controls, for the mouse to reach.
    for (ControlDefinition& control : definition_.controls) {
        if (control.name == "button") {
            control.left = 200;
            control.top = 200;
        }
    }
    open();
    ASSERT_TRUE(pump_until([&] { return count("slow") >= 2 && count("clicked") == 1; }))
        << ::testing::PrintToString(events_);

    const auto done = std::find(events_.begin(), events_.end(), "slow done");
    ASSERT_NE(done, events_.end());
    ASSERT_NE(done + 1, events_.end());
    EXPECT_EQ(*(done + 1), "clicked") << ::testing::PrintToString(events_);
    // Never a tick twice with no round between: no catching up.
    for (const char* name : {"later1", "later2"}) {
        SCOPED_TRACE(name);
        bool ticked_this_round = false;
        for (const std::string& event : events_) {
            if (event == name) {
                EXPECT_FALSE(ticked_this_round) << ::testing::PrintToString(events_);
                ticked_this_round = true;
            } else if (event == "slow" || event == "slow done") {
                ticked_this_round = false;
            }
        }
    }
}

// The close button (or Alt+F4) goes the way of a discard: the handler first,
// then the window itself.
TEST_F(Win32LayerTest, TheCloseButtonDestroysTheWindowAfterItsHandler) {
    definition_.on_will_be_destroyed = [this] {
        events_.push_back(IsWindow(hwnd()) ? "destroyed" : "destroyed too late");
    };
    open();
    events_.clear();
    HWND window = hwnd();
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(pump_until([&] { return !layer_->window_exists(test_window); }));
    EXPECT_EQ(events_, (std::vector<std::string>{"destroyed"}));
    EXPECT_FALSE(IsWindow(window));
}

// Windows maximises a window by hanging its fixed frame beyond the edges of
// the work area, so that only the caption and the client area show; a window
// restored to normal goes back where it was.
TEST_F(Win32LayerTest, AMaximisedWindowHangsItsFrameBeyondTheWorkArea) {
    open();
    const ControlRef window{test_window, ""};
    for (const std::int64_t value : {std::int64_t{3}, std::int64_t{9}}) {
        SCOPED_TRACE(value);
        driver_->layer().place_window(test_window, 10, 20);
        driver_->settle();
        events_.clear();

        layer_->assign_property(window, Property::window_state, value);
        driver_->settle();
        EXPECT_EQ(number_property(*layer_, window, Property::window_state), 3);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd(), MONITOR_DEFAULTTOPRIMARY), &monitor));
        const RECT& work = monitor.rcWork;
        const int frame_x = GetSystemMetrics(SM_CXFIXEDFRAME);
        const int frame_y = GetSystemMetrics(SM_CYFIXEDFRAME);
        EXPECT_EQ(driver_->window_rect(test_window),
                  (DriverRect{work.left - frame_x, work.top - frame_y,
                              work.right - work.left + 2 * frame_x,
                              work.bottom - work.top + 2 * frame_y}));
        ASSERT_FALSE(events_.empty());
        EXPECT_EQ(events_.back(), "moved 3");

        layer_->assign_property(window, Property::window_state, std::int64_t{0});
        driver_->settle();
        EXPECT_EQ(number_property(*layer_, window, Property::window_state), 0);
        EXPECT_EQ(driver_->window_rect(test_window), (DriverRect{10, 20, 435, 417}));
    }
}

TEST_F(Win32LayerTest, TheShellHoldsOneEntryWithAWholeCharacterTipAndReportsOnlyItsActions) {
    open();
    layer_->update_tray_icon(test_window, assets::program_icon(), "first");
    layer_->update_tray_icon(test_window, assets::program_icon(), "second");
    EXPECT_TRUE(pump_until([&] { return shell_has_entry(hwnd()); }));
    EXPECT_EQ(layer_->tray_tip(test_window), "second");

    // The tip is cut to its bytes without splitting a character.
    struct Tip {
        const char* name;
        Text tip;
        Text shown;
    };
    const Tip tips[] = {
        {"62 bytes", Text(62, 'x'), Text(62, 'x')},
        {"a character across the cut", Text(61, 'z') + "\xb9\xc9", Text(61, 'z')},
    };
    for (const Tip& row : tips) {
        SCOPED_TRACE(row.name);
        layer_->update_tray_icon(test_window, assets::program_icon(), row.tip);
        EXPECT_EQ(layer_->tray_tip(test_window), row.shown);
    }

    // Of what the shell reports, presses, moves and the middle button give
    // nothing; the keyboard's context-menu key counts as a right click.
    events_.clear();
    for (const int action :
         {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONUP, WM_CONTEXTMENU}) {
        PostMessageW(hwnd(), win32_tray_message, win32_tray_id, static_cast<LPARAM>(action));
    }
    driver_->settle();
    EXPECT_EQ(events_, (std::vector<std::string>{"tray 3"}));

    layer_->update_tray_icon(test_window, {}, "gone");
    EXPECT_FALSE(layer_->has_tray_icon(test_window));
    EXPECT_FALSE(shell_has_entry(hwnd()));
}

TEST_F(Win32LayerTest, TheTrayEntryComesBackWhenTheShellRestarts) {
    open();
    layer_->update_tray_icon(test_window, assets::program_icon(), "Zorvane");
    ASSERT_TRUE(pump_until([&] { return shell_has_entry(hwnd()); }));
    // The shell forgets every entry when it restarts, then says so.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = hwnd();
    data.uID = static_cast<UINT>(win32_tray_id);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    ASSERT_FALSE(shell_has_entry(hwnd()));
    SendMessageW(hwnd(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(pump_until([&] { return shell_has_entry(hwnd()); }));
    // An entry removed by the program stays removed.
    layer_->update_tray_icon(test_window, {}, {});
    SendMessageW(hwnd(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    layer_->process_pending();
    EXPECT_FALSE(shell_has_entry(hwnd()));
}

// A file damaged on purpose: a copy of a good one with bytes overwritten.
struct DamagedFile {
    const char* name;
    core::ByteBuffer bytes;
};

core::ByteBuffer overwritten(const core::ByteBuffer& good, std::size_t at,
                             std::initializer_list<unsigned char> bytes) {
    core::ByteBuffer changed = good;
    std::copy(bytes.begin(), bytes.end(), changed.begin() + static_cast<std::ptrdiff_t>(at));
    return changed;
}

TEST(Win32Pictures, DamagedIconFilesGiveNoIcon) {
    const core::ByteBuffer good = assets::program_icon();
    ASSERT_GE(good.size(), 22u);
    auto with = [&](std::size_t at, std::initializer_list<unsigned char> bytes) {
        return overwritten(good, at, bytes);
    };
    const DamagedFile rows[] = {
        {"empty", {}},
        {"header only", core::ByteBuffer(good.begin(), good.begin() + 6)},
        {"not an icon", with(2, {2, 0})},
        {"more entries than bytes", with(4, {0xff, 0xff})},
        {"image beyond the end", with(6 + 12, {0xff, 0xff, 0xff, 0x7f})},
        {"length wrapping past the end", with(6 + 8, {0xff, 0xff, 0xff, 0xff})},
        {"cut short", core::ByteBuffer(good.begin(), good.begin() + 40)},
    };
    for (const DamagedFile& row : rows) {
        SCOPED_TRACE(row.name);
        // Only the first entry is damaged in some rows; a file whose every
        // entry is damaged must give nothing.
        core::ByteBuffer bytes = row.bytes;
        if (bytes.size() >= 6 && std::string(row.name) != "more entries than bytes") {
            bytes[4] = 1;
            bytes[5] = 0;
        }
        HICON icon = win32::icon_from_file_bytes(bytes, 16, 16);
        EXPECT_EQ(icon, nullptr);
        if (icon) {
            DestroyIcon(icon);
        }
    }
    HICON icon = win32::icon_from_file_bytes(good, 16, 16);
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(colour), &colour);
    EXPECT_EQ(colour.bmWidth, 16);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
}

// The tray asks for the system's small-icon size, which grows with the
// display's scale: each size the icon file holds comes out at that size, the
// PNG-compressed 256-pixel one included, decoded by the system.
TEST(Win32Pictures, EveryStoredSizeOfTheIconComesOutAtItsSize) {
    const core::ByteBuffer icon_file = assets::program_icon();
    for (const int side : {16, 20, 24, 32, 40, 48, 64, 128, 256}) {
        SCOPED_TRACE(side);
        HICON icon = win32::icon_from_file_bytes(icon_file, side, side);
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP colour{};
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(colour), &colour);
        EXPECT_EQ(colour.bmWidth, side);
        EXPECT_EQ(std::abs(colour.bmHeight), side);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

// The picture as the system decodes it (WIC), as 32-bit rows from the top:
// what the program would show had it decoded the picture itself.
std::vector<std::uint32_t> system_decoded(const core::ByteBuffer& encoded, UINT& width,
                                          UINT& height) {
    std::vector<std::uint32_t> pixels;
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        IWICImagingFactory* factory = nullptr;
        IWICStream* stream = nullptr;
        IWICBitmapDecoder* decoder = nullptr;
        IWICBitmapFrameDecode* frame = nullptr;
        IWICFormatConverter* converter = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IWICImagingFactory,
                                       reinterpret_cast<void**>(&factory))) &&
            SUCCEEDED(factory->CreateStream(&stream)) &&
            SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(encoded.data()),
                                                   static_cast<DWORD>(encoded.size()))) &&
            SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr,
                                                       WICDecodeMetadataCacheOnDemand, &decoder)) &&
            SUCCEEDED(decoder->GetFrame(0, &frame)) &&
            SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
            SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGR,
                                            WICBitmapDitherTypeNone, nullptr, 0.0,
                                            WICBitmapPaletteTypeCustom)) &&
            SUCCEEDED(converter->GetSize(&width, &height))) {
            pixels.resize(static_cast<std::size_t>(width) * height);
            if (FAILED(converter->CopyPixels(nullptr, width * 4, width * height * 4,
                                             reinterpret_cast<BYTE*>(pixels.data())))) {
                pixels.clear();
            }
        }
        for (IUnknown* used :
             std::initializer_list<IUnknown*>{converter, frame, decoder, stream, factory}) {
            if (used) {
                used->Release();
            }
        }
    }
    if (SUCCEEDED(started)) {
        CoUninitialize();
    }
    return pixels;
}

// The program shows bitmaps made from the PNGs of assets/ ahead of time; they
// must be the same pictures, pixel for pixel, as the system's decoder gives
// the PNGs.
TEST(Win32Pictures, TheCompiledInBitmapsShowThePngsPictures) {
    const struct {
        const char* asset;
        core::ByteBuffer png;
    } pictures[] = {
        {"floating_background", test::floating_background_png()},
        {"label_strip", test::label_strip_png()},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.asset);
        UINT width = 0;
        UINT height = 0;
        const std::vector<std::uint32_t> expected = system_decoded(picture.png, width, height);
        ASSERT_FALSE(expected.empty());
        HBITMAP bitmap = win32::bitmap_from_file_bytes(win32::asset_bytes(picture.asset));
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        GetObjectW(bitmap, sizeof(info), &info);
        EXPECT_EQ(info.bmWidth, static_cast<LONG>(width));
        EXPECT_EQ(std::abs(info.bmHeight), static_cast<LONG>(height));

        // Read back as the screen gets it: 32-bit rows from the top.
        std::vector<std::uint32_t> shown(expected.size());
        BITMAPINFO wanted{};
        wanted.bmiHeader.biSize = sizeof(wanted.bmiHeader);
        wanted.bmiHeader.biWidth = static_cast<LONG>(width);
        wanted.bmiHeader.biHeight = -static_cast<LONG>(height);
        wanted.bmiHeader.biPlanes = 1;
        wanted.bmiHeader.biBitCount = 32;
        wanted.bmiHeader.biCompression = BI_RGB;
        HDC screen = GetDC(nullptr);
        const int rows =
            GetDIBits(screen, bitmap, 0, height, shown.data(), &wanted, DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        DeleteObject(bitmap);
        ASSERT_EQ(rows, static_cast<int>(height));
        std::size_t differing = 0;
        for (std::size_t at = 0; at < shown.size(); ++at) {
            differing += (shown[at] & 0xFFFFFFu) != (expected[at] & 0xFFFFFFu) ? 1u : 0u;
        }
        EXPECT_EQ(differing, 0u) << "pixels that differ";
    }
    EXPECT_TRUE(win32::asset_bytes("missing").empty());
}

TEST(Win32Pictures, DamagedBitmapFilesGiveNoPicture) {
    const core::ByteBuffer good = win32::asset_bytes("label_strip");
    ASSERT_GE(good.size(), 54u);
    auto with = [&](std::size_t at, std::initializer_list<unsigned char> bytes) {
        return overwritten(good, at, bytes);
    };
    const DamagedFile rows[] = {
        {"empty", {}},
        {"a JPEG", core::ByteBuffer{0xff, 0xd8, 0xff, 0x00, 0x01}},
        {"headers only", core::ByteBuffer(good.begin(), good.begin() + 54)},
        {"cut short by a byte", core::ByteBuffer(good.begin(), good.end() - 1)},
        {"not a bitmap", with(0, {'P', 'K'})},
        {"pixels beyond the end", with(10, {0xff, 0xff, 0xff, 0x7f})},
        {"info header longer than the file", with(14, {0xff, 0xff, 0xff, 0xff})},
        {"compressed", with(30, {1})},
        {"a palette of 256 colours", with(28, {8})},
        {"no width", with(18, {0, 0, 0, 0})},
        {"a negative width", with(18, {0x9c, 0xff, 0xff, 0xff})},
        {"a height beyond any screen", with(22, {0xff, 0xff, 0xff, 0x7f})},
        {"no height", with(22, {0, 0, 0, 0})},
    };
    for (const DamagedFile& row : rows) {
        SCOPED_TRACE(row.name);
        HBITMAP bitmap = win32::bitmap_from_file_bytes(row.bytes);
        EXPECT_EQ(bitmap, nullptr);
        if (bitmap) {
            DeleteObject(bitmap);
        }
    }
    // Rows from the top (a negative height) are a bitmap too.
    HBITMAP top_down = win32::bitmap_from_file_bytes(with(22, {0xe8, 0xff, 0xff, 0xff}));
    EXPECT_NE(top_down, nullptr);
    DeleteObject(top_down);
}

TEST_F(Win32LayerTest, FloatingWindowIsRoundOnTopOffTheTaskbarAndDraggedByItsLabels) {
    ControlDefinition label = test_control(ControlKind::label, "label");
    label.font = Font{"\xba\xda\xcc\xe5", 16, 400, gb2312_charset}; // 黑体
    label.picture = Picture{"label_strip", PictureFit::tiled};
    label.on_right_button = [this] { events_.push_back("label right button"); };
    label.left = 15;
    label.top = 24;
    WindowDefinition floating = test_floating_window("floating");
    floating.controls.push_back(label);
    floating.shape = Shape::ellipse;
    floating.drag_by_body = true;
    floating.background_picture = Picture{"floating_background", PictureFit::stretched};
    floating.on_double_clicked = [this] { events_.push_back("window double-clicked"); };
    layer_->define_window(floating);
    ASSERT_TRUE(layer_->open_window("floating"));
    HWND window = static_cast<HWND>(layer_->native_handle({"floating", ""}));
    HWND label_window = static_cast<HWND>(layer_->native_handle({"floating", "label"}));
    // A click takes the activation; the caption it lacks does not (wine
    // offers the window manager's focus that way).
    const auto mouse_activation = [window](int hit) {
        return SendMessageW(window, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(window),
                            MAKELPARAM(hit, WM_LBUTTONDOWN));
    };
    EXPECT_EQ(mouse_activation(HTCLIENT), MA_ACTIVATE);
    EXPECT_EQ(mouse_activation(HTCAPTION), MA_NOACTIVATE);

    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto extended = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_TRUE(extended & WS_EX_TOPMOST);
    EXPECT_TRUE(extended & WS_EX_TOOLWINDOW);
    EXPECT_NE(GetWindow(window, GW_OWNER), nullptr);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(window, region), ERROR);
    EXPECT_TRUE(PtInRegion(region, 50, 50));
    EXPECT_FALSE(PtInRegion(region, 2, 2));
    EXPECT_FALSE(PtInRegion(region, 97, 97));
    DeleteObject(region);

    // A label with a handler takes its own mouse events; the window the rest.
    SendMessageW(label_window, WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5));
    SendMessageW(label_window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(count("label right button"), 1u);
    EXPECT_EQ(count("window double-clicked"), 1u);

    // Pressing on the label and moving drags the window.
    SetCursorPos(0 + 15 + 5, 50 + 24 + 6);
    SendMessageW(label_window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    SetCursorPos(0 + 15 + 5 + 50, 50 + 24 + 6 + 40);
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, 0);
    SendMessageW(window, WM_LBUTTONUP, 0, 0);
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 50);
    EXPECT_EQ(outer.top, 90);
}

TEST_F(Win32LayerTest, RunEndsWithZeroWhenTheLastWindowIsGone) {
    on_button_ = [this] { layer_->discard_window(test_window); };
    add_timer("timer", 10, [this] { SendMessageW(hwnd("button"), BM_CLICK, 0, 0); });
    open();
    EXPECT_EQ(layer_->run(), 0);
    EXPECT_FALSE(layer_->window_exists(test_window));
    EXPECT_EQ(count("destroyed"), 1u);
}

using Win32LayerDeathTest = Win32LayerTest;

TEST_F(Win32LayerDeathTest, FatalStopShowsItsErrorBoxAndEndsWithMinusOne) {
    EXPECT_EXIT(
        {
            std::atomic<bool> shown{false};
            std::thread answer([&shown] {
                for (int i = 0; i < 1000 && !shown; ++i) {
                    if (HWND box = FindWindowW(L"#32770", L"错误"); box && IsWindowVisible(box)) {
                        shown = true;
                        std::fputs("error box shown\n", stderr);
                        PostMessageW(box, WM_COMMAND, IDOK, 0);
                    }
                    std::this_thread::sleep_for(5ms);
                }
            });
            answer.detach();
            core::stop_out_of_memory(1234);
        },
        ::testing::ExitedWithCode(-1), "error box shown");
}

// Windows may end the process as soon as WM_ENDSESSION has returned: the
// windows save before it returns, also when it comes while a handler waits
// for another thread's answer, as it does when it asks the notification area.
TEST_F(Win32LayerDeathTest, TheSessionsEndSavesBeforeItsMessageReturnsAlsoInsideAHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    definition_.on_session_ending = [] { std::fputs("saved\n", stderr); };
    on_button_ = [this] {
        HWND window = hwnd();
        std::thread system([window] {
            SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
            // The system ends the process now.
            std::_Exit(3);
        });
        system.detach();
        // Waiting as a call to another thread's window waits: messages sent
        // to this thread are handled meanwhile.
        for (int i = 0; i < 400; ++i) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_SENDMESSAGE);
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    };
    EXPECT_EXIT(
        {
            open();
            SendMessageW(hwnd("button"), BM_CLICK, 0, 0);
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(0), "saved");
}

} // namespace
} // namespace zorvane::ui
