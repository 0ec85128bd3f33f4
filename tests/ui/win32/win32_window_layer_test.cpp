// The Win32 window layer on a real Windows (wine), driven through the real
// controls and window messages. Texts given to the layer are GBK bytes,
// written as escapes; the wide literals are what the screen shows.

#include "assets/program_icon.h"
#include "core/fatal_stop.h"
#include "ui/win32/pictures.h"
#include "ui/win32/win32_text.h"
#include "ui/win32/win32_window_layer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <shellapi.h>
#include <windows.h>

namespace zorvane::ui {
namespace {

using namespace std::chrono_literals;

const WindowId test_window = "test";
constexpr UINT tray_message = WM_APP + 3;

ControlDefinition control(ControlKind kind, Text name,
                          core::InputRule rule = core::InputRule::any) {
    ControlDefinition definition;
    definition.kind = kind;
    definition.name = std::move(name);
    definition.width = 80;
    definition.height = 22;
    definition.input_rule = rule;
    return definition;
}

std::wstring window_text(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

void type_into(HWND edit, const std::wstring& typed) {
    for (const wchar_t character : typed) {
        SendMessageW(edit, WM_CHAR, character, 0);
    }
}

// Clicks the button of the next message box captioned caption, from another
// thread, once ready() holds; first it tries Esc (IDCANCEL) and notes the
// caption of the button it clicks. Gives up after a few seconds.
struct BoxAnswer {
    std::wstring button_caption;
    std::thread thread;
};

void answer_box(BoxAnswer& answer, std::wstring caption, int button, std::function<bool()> ready) {
    answer.thread =
        std::thread([&answer, caption = std::move(caption), button, ready = std::move(ready)] {
            for (int i = 0; i < 1000; ++i) {
                HWND box = FindWindowW(L"#32770", caption.c_str());
                if (box && IsWindowVisible(box) && ready()) {
                    wchar_t shown[32] = {};
                    GetDlgItemTextW(box, button, shown, 32);
                    answer.button_caption = shown;
                    SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
                    PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
                    return;
                }
                std::this_thread::sleep_for(5ms);
            }
        });
}

class Win32LayerTest : public ::testing::Test {
protected:
    Win32LayerTest() {
        layer_ = std::make_unique<Win32WindowLayer>();
        definition_.id = test_window;
        definition_.title = "Zorvane \xb9\xc9\xc6\xb1"; // 股票
        definition_.width = 435;
        definition_.height = 417;
        definition_.centred_at_creation = true;
        definition_.esc_closes = true;
        definition_.on_created = [this] { events_.push_back("created"); };
        definition_.on_moved = [this] { events_.push_back("moved"); };
        definition_.on_will_be_destroyed = [this] { events_.push_back("destroyed"); };
        definition_.on_tray_event = [this](TrayEvent code) {
            events_.push_back("tray " + std::to_string(static_cast<int>(code)));
        };
        ControlDefinition label = control(ControlKind::label, "name");
        label.text = "\xb9\xc9\xc6\xb1 &A"; // 股票 &A
        definition_.controls.push_back(label);
        definition_.controls.push_back(control(ControlKind::edit_box, "any"));
        definition_.controls.push_back(
            control(ControlKind::edit_box, "code", core::InputRule::stock_code));
        definition_.controls.push_back(
            control(ControlKind::edit_box, "shares", core::InputRule::share_count));
        definition_.controls.push_back(
            control(ControlKind::edit_box, "cost", core::InputRule::cost_price));
        ControlDefinition box = control(ControlKind::check_box, "box");
        box.on_clicked = [this] { events_.push_back("box clicked"); };
        definition_.controls.push_back(box);
        ControlDefinition button = control(ControlKind::button, "button");
        button.on_clicked = [this] {
            if (on_button_) {
                on_button_();
            }
        };
        definition_.controls.push_back(button);
    }

    ~Win32LayerTest() override { layer_.reset(); }

    void open() {
        layer_->define_window(definition_);
        ASSERT_TRUE(layer_->open_window(test_window));
    }

    HWND hwnd(const Text& name = {}) const {
        return static_cast<HWND>(layer_->native_handle({test_window, name}));
    }

    void add_timer(const Text& name, int interval, Handler handler) {
        ControlDefinition timer = control(ControlKind::timer, name);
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

    std::unique_ptr<Win32WindowLayer> layer_;
    WindowDefinition definition_;
    std::vector<std::string> events_;
    Handler on_button_;
};

TEST_F(Win32LayerTest, CreatesCentredWithOuterSizeAndAFixedFrameThenMovesThenShows) {
    definition_.on_created = [this] {
        events_.push_back("created");
        EXPECT_TRUE(layer_->window_exists(test_window));
        EXPECT_FALSE(IsWindowVisible(hwnd()));
    };
    open();
    ASSERT_GE(events_.size(), 2u);
    EXPECT_EQ(events_[0], "created");
    EXPECT_EQ(events_[1], "moved");
    EXPECT_TRUE(IsWindowVisible(hwnd()));

    RECT outer{};
    GetWindowRect(hwnd(), &outer);
    EXPECT_EQ(outer.right - outer.left, 435);
    EXPECT_EQ(outer.bottom - outer.top, 417);
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 435) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 417) / 2);
    EXPECT_EQ(layer_->primary_screen_width(), GetSystemMetrics(SM_CXSCREEN));

    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd(), GWL_STYLE));
    EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_EQ(window_text(hwnd()), L"Zorvane 股票");
    EXPECT_EQ(text_property(*layer_, {test_window, ""}, Property::label_text), definition_.title);

    // Controls sit at their places in the client area.
    RECT place{};
    GetWindowRect(hwnd("code"), &place);
    MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(place.right - place.left, 80);
    EXPECT_EQ(place.bottom - place.top, 22);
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
}

TEST_F(Win32LayerTest, AnEditBoxTheUserLeftAloneKeepsEveryByte) {
    open();
    struct Row {
        const char* name;
        Text bytes;
    };
    const Row rows[] = {
        {"not GBK", "\x81\x20\xff\x41"},
        {"a lead byte at the end", "abc\xb9"},
        {"longer than 32767 characters", Text(40000, '7') + "\xb9\xc9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        layer_->assign_property({test_window, "any"}, Property::edit_text, row.bytes);
        EXPECT_EQ(text_property(*layer_, {test_window, "any"}, Property::edit_text), row.bytes);
    }
    // Once the user edits, the box gives what it shows.
    layer_->assign_property({test_window, "any"}, Property::edit_text, Text("\x81\x20"));
    SetFocus(hwnd("any"));
    SendMessageW(hwnd("any"), EM_SETSEL, 0, -1);
    type_into(hwnd("any"), L"x");
    EXPECT_EQ(text_property(*layer_, {test_window, "any"}, Property::edit_text), "x");
}

TEST_F(Win32LayerTest, TypedCharactersFollowTheBoxRules) {
    open();
    struct Row {
        const char* box;
        std::wstring typed;
        Text kept;
    };
    const Row rows[] = {
        {"code", L"00a0001", "000001"},   {"code", L"60000012", "600000"},
        {"shares", L"-1 2.5x", "-125"},   {"cost", L"1a2.5x1", "12.51"},
        {"any", L"a.1股", "a.1\xb9\xc9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box);
        layer_->assign_property({test_window, row.box}, Property::edit_text, Text{});
        type_into(hwnd(row.box), row.typed);
        EXPECT_EQ(text_property(*layer_, {test_window, row.box}, Property::edit_text), row.kept);
    }
}

TEST_F(Win32LayerTest, PastedTextIsCutToTheRoomTheLimitLeavesAndOnlyThere) {
    open();
    ASSERT_TRUE(OpenClipboard(hwnd()));
    EmptyClipboard();
    const std::wstring pasted = L"12a4567890";
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (pasted.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(memory), pasted.c_str(), (pasted.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();

    layer_->assign_property({test_window, "code"}, Property::edit_text, Text("60"));
    SendMessageW(hwnd("code"), EM_SETSEL, 2, 2);
    SendMessageW(hwnd("code"), WM_PASTE, 0, 0);
    // Pasting is not filtered, only cut.
    EXPECT_EQ(text_property(*layer_, {test_window, "code"}, Property::edit_text), "6012a4");

    layer_->assign_property({test_window, "shares"}, Property::edit_text, Text{});
    SendMessageW(hwnd("shares"), WM_PASTE, 0, 0);
    EXPECT_EQ(text_property(*layer_, {test_window, "shares"}, Property::edit_text), "12a4567890");
}

TEST_F(Win32LayerTest, NormalFormsApplyWhenTheFocusLeaves) {
    open();
    struct Row {
        const char* box;
        std::wstring typed;
        Text normal;
    };
    const Row rows[] = {
        {"cost", L"12.3456789", "12.3457"},
        {"shares", L"0200", "200"},
        {"shares", L"99999999999", "2147483647"},
        {"code", L"000001", "000001"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box);
        layer_->assign_property({test_window, row.box}, Property::edit_text, Text{});
        SetFocus(hwnd(row.box));
        type_into(hwnd(row.box), row.typed);
        SetFocus(hwnd("any"));
        EXPECT_EQ(text_property(*layer_, {test_window, row.box}, Property::edit_text), row.normal);
        EXPECT_EQ(window_text(hwnd(row.box)), win32::to_wide(row.normal));
    }
}

TEST_F(Win32LayerTest, ButtonsAndCheckBoxesReachTheirHandlers) {
    // A click changes the box's state before its handler runs.
    std::vector<std::int64_t> ticked_in_handler;
    definition_.controls[5].on_clicked = [this, &ticked_in_handler] {
        ticked_in_handler.push_back(
            number_property(*layer_, {test_window, "box"}, Property::box_ticked));
    };
    on_button_ = [this] { events_.push_back("button clicked"); };
    open();
    layer_->assign_property({test_window, "box"}, Property::box_ticked, std::int64_t{1});
    EXPECT_EQ(SendMessageW(hwnd("box"), BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(hwnd("box"), BM_CLICK, 0, 0);
    SendMessageW(hwnd("box"), BM_CLICK, 0, 0);
    EXPECT_EQ(ticked_in_handler, (std::vector<std::int64_t>{0, 1}));
    SendMessageW(hwnd("button"), BM_CLICK, 0, 0);
    EXPECT_EQ(count("button clicked"), 1u);
}

TEST_F(Win32LayerTest, DiscardHappensAfterTheHandlerReturns) {
    bool existed_in_handler = false;
    on_button_ = [this, &existed_in_handler] {
        layer_->discard_window(test_window);
        existed_in_handler = layer_->window_exists(test_window);
        events_.push_back("handler done");
    };
    open();
    HWND window = hwnd();
    SendMessageW(hwnd("button"), BM_CLICK, 0, 0);
    EXPECT_TRUE(existed_in_handler);
    EXPECT_TRUE(layer_->window_exists(test_window));
    EXPECT_TRUE(pump_until([&] { return !layer_->window_exists(test_window); }));
    EXPECT_FALSE(IsWindow(window));
    ASSERT_EQ(count("destroyed"), 1u);
    EXPECT_LT(std::find(events_.begin(), events_.end(), "handler done"),
              std::find(events_.begin(), events_.end(), "destroyed"));
}

TEST_F(Win32LayerTest, OpeningAWindowWhoseDiscardIsPendingCreatesItAnew) {
    open();
    layer_->assign_property({test_window, "any"}, Property::edit_text, Text("changed"));
    HWND first = hwnd();
    layer_->discard_window(test_window);
    ASSERT_TRUE(layer_->open_window(test_window));
    EXPECT_EQ(count("destroyed"), 1u);
    EXPECT_EQ(count("created"), 2u);
    EXPECT_NE(hwnd(), first);
    EXPECT_EQ(text_property(*layer_, {test_window, "any"}, Property::edit_text), "");
    // The old discard request finds nothing to do.
    layer_->process_pending();
    EXPECT_TRUE(layer_->window_exists(test_window));
}

TEST_F(Win32LayerTest, EscAndTheCloseButtonDestroyTheWindow) {
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "close button");
        events_.clear();
        open();
        if (escape) {
            PostMessageW(hwnd("any"), WM_KEYDOWN, VK_ESCAPE, 0);
        } else {
            PostMessageW(hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        EXPECT_TRUE(pump_until([&] { return !layer_->window_exists(test_window); }));
        EXPECT_EQ(count("destroyed"), 1u);
    }
}

TEST_F(Win32LayerTest, WindowStateMinimisesHidesRestoresAndCentres) {
    open();
    layer_->place_window(test_window, 10, 20, std::nullopt, std::nullopt);
    layer_->assign_property({test_window, ""}, Property::window_state, std::int64_t{2});
    EXPECT_EQ(number_property(*layer_, {test_window, ""}, Property::window_state), 2);
    // Minimising moves the window, and the moved event follows from the queue.
    events_.clear();
    EXPECT_TRUE(pump_until([&] { return count("moved") > 0; }));

    layer_->assign_property({test_window, ""}, Property::window_shown, std::int64_t{0});
    EXPECT_EQ(number_property(*layer_, {test_window, ""}, Property::window_shown), 0);
    // Written to a hidden window, a state changes nothing on screen.
    layer_->assign_property({test_window, ""}, Property::window_state, std::int64_t{1});
    EXPECT_FALSE(IsWindowVisible(hwnd()));
    EXPECT_TRUE(IsIconic(hwnd()));

    // Opening an open, minimised, hidden window shows it restored.
    events_.clear();
    ASSERT_TRUE(layer_->open_window(test_window));
    EXPECT_EQ(count("created"), 0u);
    EXPECT_TRUE(IsWindowVisible(hwnd()));
    EXPECT_EQ(number_property(*layer_, {test_window, ""}, Property::window_state), 0);

    layer_->assign_property({test_window, ""}, Property::window_state, std::int64_t{2});
    layer_->assign_property({test_window, ""}, Property::window_state, std::int64_t{9});
    EXPECT_EQ(number_property(*layer_, {test_window, ""}, Property::window_state), 3);
    layer_->assign_property({test_window, ""}, Property::window_state, std::int64_t{1});
    RECT outer{};
    GetWindowRect(hwnd(), &outer);
    EXPECT_EQ(number_property(*layer_, {test_window, ""}, Property::window_state), 0);
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 435) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 417) / 2);
}

TEST_F(Win32LayerTest, PlaceWindowMovesTheOuterRectangleAndKeepsOmittedSizes) {
    open();
    layer_->place_window(test_window, 30, 40, std::nullopt, std::nullopt);
    RECT outer{};
    GetWindowRect(hwnd(), &outer);
    EXPECT_EQ(outer.left, 30);
    EXPECT_EQ(outer.top, 40);
    EXPECT_EQ(outer.right - outer.left, 435);
    layer_->place_window(test_window, 30, 40, 300, 200);
    GetWindowRect(hwnd(), &outer);
    EXPECT_EQ(outer.right - outer.left, 300);
    EXPECT_EQ(outer.bottom - outer.top, 200);
    // An unchanged rectangle reports no move.
    layer_->process_pending();
    events_.clear();
    layer_->place_window(test_window, 30, 40, 300, 200);
    layer_->process_pending();
    EXPECT_EQ(count("moved"), 0u);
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

TEST_F(Win32LayerTest, MessageBoxAnswersWhileTimersRunBehindIt) {
    std::atomic<int> ticks{0};
    add_timer("timer", 20, [&] { ++ticks; });
    open();
    struct Row {
        MessageFlags flags;
        int button;
        const wchar_t* caption;
        MessageAnswer answer;
    };
    // Esc is tried first: it answers only a box with a Cancel button.
    const Row rows[] = {
        {message_ok, IDOK, L"确定", MessageAnswer::ok},
        {message_yes_no, IDYES, L"是(&Y)", MessageAnswer::yes},
        {message_yes_no, IDNO, L"否(&N)", MessageAnswer::no},
        {message_ok_cancel, IDOK, L"确定", MessageAnswer::cancel},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        const int before = ticks;
        BoxAnswer answer;
        answer_box(answer, L"信息：", row.button, [&] { return ticks >= before + 2; });
        const MessageAnswer answered = layer_->show_message("\xb1\xa3\xb4\xe6\xb3\xc9\xb9\xa6",
                                                            row.flags, "\xd0\xc5\xcf\xa2\xa3\xba");
        answer.thread.join();
        EXPECT_EQ(answered, row.answer);
        EXPECT_EQ(answer.button_caption, row.caption);
        EXPECT_GE(ticks, before + 2);
    }
}

TEST_F(Win32LayerTest, OneTrayEntryPerWindowWithItsCodesAndAShortTip) {
    open();
    layer_->update_tray_icon(test_window, assets::program_icon(), "first");
    layer_->update_tray_icon(test_window, assets::program_icon(), "second");
    EXPECT_TRUE(layer_->has_tray_icon(test_window));
    EXPECT_EQ(layer_->tray_tip(test_window), "second");

    struct Tip {
        const char* name;
        Text tip;
        Text shown;
    };
    const Tip tips[] = {
        {"short", "Zorvane", "Zorvane"},
        {"62 bytes", Text(62, 'x'), Text(62, 'x')},
        {"too long", Text(70, 'y'), Text(62, 'y')},
        {"a character across the cut", Text(61, 'z') + "\xb9\xc9", Text(61, 'z')},
    };
    for (const Tip& row : tips) {
        SCOPED_TRACE(row.name);
        layer_->update_tray_icon(test_window, assets::program_icon(), row.tip);
        EXPECT_EQ(layer_->tray_tip(test_window), row.shown);
    }

    // The shell reports mouse actions through the window; only these count.
    for (const int action : {WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                             WM_RBUTTONDOWN, WM_RBUTTONUP}) {
        PostMessageW(hwnd(), tray_message, 100, static_cast<LPARAM>(action));
    }
    events_.clear();
    std::vector<std::string> tray_events;
    EXPECT_TRUE(pump_until([&] {
        tray_events.clear();
        std::copy_if(events_.begin(), events_.end(), std::back_inserter(tray_events),
                     [](const std::string& event) { return event.starts_with("tray"); });
        return tray_events.size() >= 4;
    }));
    EXPECT_EQ(tray_events, (std::vector<std::string>{"tray 1", "tray 2", "tray 1", "tray 3"}));

    layer_->update_tray_icon(test_window, {}, "gone");
    EXPECT_FALSE(layer_->has_tray_icon(test_window));
}

// Whether the shell holds the window's tray entry, asked of the shell itself.
bool shell_has_entry(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = 100;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

TEST_F(Win32LayerTest, TheTrayEntryComesBackWhenTheShellRestarts) {
    open();
    layer_->update_tray_icon(test_window, assets::program_icon(), "Zorvane");
    ASSERT_TRUE(pump_until([&] { return shell_has_entry(hwnd()); }));
    // The shell forgets every entry when it restarts, then says so.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = hwnd();
    data.uID = 100;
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

TEST(Win32Pictures, DamagedIconFilesGiveNoIcon) {
    const core::ByteBuffer good = assets::program_icon();
    ASSERT_GE(good.size(), 22u);
    auto with = [&](std::size_t at, std::initializer_list<unsigned char> bytes) {
        core::ByteBuffer changed = good;
        std::copy(bytes.begin(), bytes.end(), changed.begin() + static_cast<std::ptrdiff_t>(at));
        return changed;
    };
    struct Row {
        const char* name;
        core::ByteBuffer bytes;
    };
    const Row rows[] = {
        {"empty", {}},
        {"header only", core::ByteBuffer(good.begin(), good.begin() + 6)},
        {"not an icon", with(2, {2, 0})},
        {"more entries than bytes", with(4, {0xff, 0xff})},
        {"image beyond the end", with(6 + 12, {0xff, 0xff, 0xff, 0x7f})},
        {"length wrapping past the end", with(6 + 8, {0xff, 0xff, 0xff, 0xff})},
        {"cut short", core::ByteBuffer(good.begin(), good.begin() + 40)},
    };
    for (const Row& row : rows) {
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

TEST(Win32Pictures, ThePicturesAreCompiledInAndDecode) {
    for (const char* asset : {"floating_background", "label_strip"}) {
        SCOPED_TRACE(asset);
        HBITMAP picture = win32::decode_picture(win32::asset_bytes(asset));
        ASSERT_NE(picture, nullptr);
        BITMAP info{};
        GetObjectW(picture, sizeof(info), &info);
        EXPECT_GT(info.bmWidth, 0);
        EXPECT_NE(info.bmHeight, 0);
        DeleteObject(picture);
    }
    EXPECT_EQ(win32::decode_picture(core::ByteBuffer{0xff, 0xd8, 0xff, 0x00, 0x01}), nullptr);
    EXPECT_TRUE(win32::asset_bytes("missing").empty());
}

TEST_F(Win32LayerTest, FloatingWindowIsRoundOnTopOffTheTaskbarAndDraggedByItsLabels) {
    WindowDefinition floating;
    floating.id = "floating";
    floating.left = 200;
    floating.top = 100;
    floating.width = 130;
    floating.height = 130;
    floating.border = Border::none;
    floating.in_taskbar = false;
    floating.always_on_top = true;
    floating.shape = Shape::ellipse;
    floating.drag_by_body = true;
    floating.background_picture = Picture{"floating_background", PictureFit::stretched};
    floating.on_double_clicked = [this] { events_.push_back("window double-clicked"); };
    ControlDefinition label = control(ControlKind::label, "label");
    label.left = 15;
    label.top = 24;
    label.font = Font{"\xba\xda\xcc\xe5", 16, 400, gb2312_charset}; // 黑体
    label.picture = Picture{"label_strip", PictureFit::tiled};
    label.on_right_button = [this] { events_.push_back("label right button"); };
    floating.controls.push_back(label);
    layer_->define_window(floating);
    ASSERT_TRUE(layer_->open_window("floating"));
    HWND window = static_cast<HWND>(layer_->native_handle({"floating", ""}));
    HWND label_window = static_cast<HWND>(layer_->native_handle({"floating", "label"}));

    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto extended = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_TRUE(extended & WS_EX_TOPMOST);
    EXPECT_TRUE(extended & WS_EX_TOOLWINDOW);
    EXPECT_NE(GetWindow(window, GW_OWNER), nullptr);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(window, region), ERROR);
    EXPECT_TRUE(PtInRegion(region, 65, 65));
    EXPECT_FALSE(PtInRegion(region, 2, 2));
    EXPECT_FALSE(PtInRegion(region, 127, 127));
    DeleteObject(region);

    // A label with a handler takes its own mouse events; the window the rest.
    SendMessageW(label_window, WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5));
    SendMessageW(label_window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(count("label right button"), 1u);
    EXPECT_EQ(count("window double-clicked"), 1u);

    // Pressing on the label and moving drags the window.
    SetCursorPos(200 + 20, 100 + 30);
    SendMessageW(label_window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    SetCursorPos(200 + 20 + 50, 100 + 30 + 40);
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, 0);
    SendMessageW(window, WM_LBUTTONUP, 0, 0);
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 250);
    EXPECT_EQ(outer.top, 140);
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

TEST_F(Win32LayerDeathTest, EndProgramEndsAtOnceWithItsCode) {
    open();
    EXPECT_EXIT(layer_->end_program(3), ::testing::ExitedWithCode(3), "");
}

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

} // namespace
} // namespace zorvane::ui
