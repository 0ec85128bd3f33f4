// The simulated layer joins the window layers' shared suite through the
// driver below; the tests here are about what only the simulated screen has:
// its manual clock, its scripting, its record of faults, its stacking and
// focus, and run().

#include "tests/ui/conformance/window_layer_conformance.h"
#include "ui/simulated/simulated_window_layer.h"

#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zorvane::ui {

namespace {

// Steers the simulated screen. Menu items are chosen by name; the suite's
// items are captioned with their names.
class SimulatedDriver final : public LayerDriver {
public:
    // Hands the suite the one screen this driver owns; every other driver method steers the same
    // object, so what the suite does through this interface and what the driver scripts act on the
    // same state.
    WindowLayer& layer() override { return screen_; }

    // Idle time goes through advance, and time a handler spends blocked goes through elapse; the
    // simulated screen records a fault when advance is called inside a handler.
    void idle(std::int64_t ms) override { screen_.advance(ms); }
    void settle() override { screen_.settle(); }
    void block(std::int64_t ms) override { screen_.elapse(ms); }
    std::int64_t now() override { return screen_.now(); }

    bool type(const ControlRef& box, std::string_view text) override {
        return screen_.type_text(box, text);
    }
    bool paste(const ControlRef& box, std::string_view text) override {
        return screen_.paste_text(box, text);
    }
    bool erase(const ControlRef& box, int count) override { return screen_.erase_text(box, count); }
    bool replace(const ControlRef& box, std::string_view text) override {
        return screen_.replace_text(box, text);
    }
    // The box argument is ignored: leaving clears the screen's focus wherever it is, not only when
    // it sits on that box.
    void leave(const ControlRef&) override { screen_.clear_focus(); }
    bool click(const ControlRef& control) override { return screen_.click(control); }
    // The click is scheduled at the current simulated time instead of made now, so it runs only
    // when the screen next processes its schedule; its result is dropped.
    void queue_click(const ControlRef& control) override {
        screen_.at(screen_.now(), [this, control] { screen_.click(control); });
    }
    bool double_click(const ControlRef& target) override { return screen_.double_click(target); }
    bool right_button(const ControlRef& target) override { return screen_.right_button(target); }
    bool press_escape(const WindowId& window) override { return screen_.press_escape(window); }
    bool close(const WindowId& window) override { return screen_.close(window); }
    bool press_tab(const WindowId& window) override { return screen_.press_tab(window); }
    bool type_at_focus(std::string_view text) override { return screen_.type_at_focus(text); }
    // Each tray action maps to one screen call, and the results are dropped. An action outside the
    // three cases does nothing.
    void tray(const WindowId& window, TrayAction action) override {
        switch (action) {
        case TrayAction::click:
            screen_.tray_click(window);
            break;
        case TrayAction::double_click:
            screen_.tray_double_click(window);
            break;
        case TrayAction::right_click:
            screen_.tray_right_click(window);
            break;
        }
    }

    // A scripted button takes precedence. Otherwise the keys become one string: enter adds '\r',
    // escape adds '\x1b', and any other key adds its letter. For example, {letter 'n'} then
    // {enter} gives "n\r".
    void answer_next_message(BoxResponse response, std::int64_t open_ms) override {
        if (response.button) {
            screen_.answer_next_message(*response.button, open_ms);
            return;
        }
        std::string keys;
        for (const auto& [key, letter] : response.keys) {
            keys += key == BoxKey::enter ? '\r' : key == BoxKey::escape ? '\x1b' : letter;
        }
        screen_.press_in_next_message(keys, open_ms);
    }
    // Reports the newest message box, or nothing if none was shown. Its buttons come from the
    // box's flags through message_buttons, not from the answer given.
    std::optional<ShownMessage> last_message() override {
        if (screen_.messages().empty()) {
            return std::nullopt;
        }
        const MessageRecord& record = screen_.messages().back();
        ShownMessage shown{record.caption, record.text, {}};
        for (const MessageButton& button : message_buttons(record.flags)) {
            shown.buttons.emplace_back(button.caption);
        }
        return shown;
    }
    void choose_next_menu(std::optional<Text> caption, std::int64_t open_ms) override {
        if (caption) {
            screen_.choose_next_menu_item(*caption, open_ms);
        } else {
            screen_.dismiss_next_menu(open_ms);
        }
    }
    // Returns the newest menu's captions and anchor, or nothing if no menu was shown.
    std::optional<ShownMenu> last_menu() override {
        if (screen_.menus().empty()) {
            return std::nullopt;
        }
        // The simulated menu has no width: both edges lie on its anchor.
        const MenuRecord& record = screen_.menus().back();
        return ShownMenu{record.captions, record.x, record.y, record.x};
    }
    void set_cursor(int x, int y) override { screen_.set_cursor(x, y); }

    // Gives the focused control's name only when it belongs to the asked window; no focus, or
    // focus in another window, both give nothing.
    std::optional<Text> focus(const WindowId& window) override {
        const std::optional<ControlRef> focused = screen_.focus();
        if (!focused || focused->window != window) {
            return std::nullopt;
        }
        return focused->control;
    }
    // Copies the screen rectangle field by field into the suite's rectangle type; an unknown
    // window gives nothing.
    std::optional<DriverRect> window_rect(const WindowId& window) override {
        const std::optional<ScreenRect> rect = screen_.window_rect(window);
        if (!rect) {
            return std::nullopt;
        }
        return DriverRect{rect->left, rect->top, rect->width, rect->height};
    }
    int screen_height() override { return screen_.primary_screen_height(); }
    // An edit box's shown text comes first. For any control without one, the label_text property
    // is read instead.
    std::optional<Text> shown_text(const ControlRef& control) override {
        if (std::optional<Text> box = screen_.shown_edit_text(control)) {
            return box;
        }
        return text_property(screen_, control, Property::label_text);
    }
    std::optional<Text> tray_tip(const WindowId& window) override {
        const std::optional<TrayIcon> icon = screen_.tray_icon(window);
        return icon ? std::optional<Text>(icon->tip) : std::nullopt;
    }
    // Turns the screen's drawing of a label into the suite's form: its rectangle plus the measured
    // text height and width. A control with no drawing gives nothing.
    std::optional<ShownLabel> shown_label(const ControlRef& label) override {
        const auto drawing = screen_.label_drawing(label);
        if (!drawing) {
            return std::nullopt;
        }
        const ScreenRect& rect = drawing->rect;
        return ShownLabel{{rect.left, rect.top, rect.width, rect.height},
                          drawing->text_height,
                          drawing->text_width};
    }
    // Ends the session at the screen's current clock time.
    void end_session() override { screen_.end_session(screen_.now()); }
    // std::_Exit ends the process at once with the program's exit code, without destructors or
    // atexit handlers. It is reached only after the program has ended.
    void exit_if_ended() override {
        if (screen_.ended()) {
            std::_Exit(screen_.exit_code());
        }
    }

private:
    // Each driver owns its own screen, so each driver the suite makes starts from an empty one.
    SimulatedWindowLayer screen_;
};

} // namespace

// Enters this driver into the shared conformance suite under the name "simulated".
LayerUnderTest layer_under_test() {
    return layer_driven_by<SimulatedDriver>("simulated");
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const WindowId main_id = "main";
const WindowId float_id = "float";

// A window with one control of each kind the program uses, and a small
// always-on-top window beside it. Every handler notes its event in `log`.
class SimulatedLayerTest : public ::testing::Test {
protected:
    // Each handler appends a fixed text to log. The main window's timer runs every 1000 ms and the
    // floating window's every 3000 ms, and the tests' expected tick orders rest on these
    // intervals.
    void SetUp() override {
        main = test_main_window(main_id);
        main.on_created = note("created");
        // Logs the window state and the left edge after each move; minimising then restoring gives
        // "moved 2 -32000" then "moved 0 742". It dereferences the rectangle, so it expects the
        // window to exist when it runs.
        main.on_moved = [this] {
            log.push_back("moved " + std::to_string(state(main_id)) + " " +
                          std::to_string(layer.window_rect(main_id)->left));
        };
        main.on_will_be_destroyed = note("will be destroyed");
        main.on_tray_event = [this](TrayEvent code) {
            log.push_back("tray " + std::to_string(static_cast<int>(code)));
        };
        main.on_double_clicked = note("window double-clicked");
        main.on_right_button = note("window right button");
        // The menus are hidden and each item is captioned with its own name, so choosing an item
        // by caption picks the item of that name.
        main.controls = {
            edit_box("代码1", core::InputRule::stock_code),
            edit_box("股票数量1", core::InputRule::share_count),
            edit_box("成本1", core::InputRule::cost_price),
            edit_box("编辑框1", core::InputRule::any, "1"),
            label("股票1", "股票名称"),
            button("保存", note("save clicked")),
            check_box("启用悬浮窗"),
            timer("时钟1", 1000, note("tick main")),
            menu("托盘"),
            menu_item("打开", "托盘", note("open selected")),
            menu_item("退出", "托盘", note("exit selected")),
            menu("其他"),
            menu_item("别的", "其他", note("other selected")),
        };

        // The floating window holds only a 3000 ms timer and no handlers of its own, so it logs
        // nothing but its ticks.
        floating = test_floating_window(float_id);
        floating.controls = {timer("时钟1", 3000, note("tick float"))};
    }

    // Only defines the windows; nothing opens, so tests can edit main or floating beforehand and
    // still have the edits apply.
    void define() {
        layer.define_window(main);
        layer.define_window(floating);
    }
    // Clears log after opening, so tests see only what follows "created". A failed ASSERT_TRUE
    // leaves only this helper, not the test that called it.
    void open_main() {
        define();
        ASSERT_TRUE(layer.open_window(main_id));
        log.clear();
    }

    // The returned handler captures the fixture, so it is valid only while this test's fixture
    // lives.
    Handler note(const std::string& what) {
        return [this, what] { log.push_back(what); };
    }
    static ControlDefinition edit_box(const Text& name, core::InputRule rule,
                                      const Text& text = {}) {
        ControlDefinition control;
        control.kind = ControlKind::edit_box;
        control.name = name;
        control.input_rule = rule;
        control.text = text;
        return control;
    }
    static ControlDefinition label(const Text& name, const Text& text) {
        ControlDefinition control;
        control.kind = ControlKind::label;
        control.name = name;
        control.text = text;
        return control;
    }
    ControlDefinition button(const Text& name, Handler clicked) {
        ControlDefinition control;
        control.kind = ControlKind::button;
        control.name = name;
        control.on_clicked = std::move(clicked);
        return control;
    }
    ControlDefinition check_box(const Text& name) {
        ControlDefinition control;
        control.kind = ControlKind::check_box;
        control.name = name;
        // Reads box_ticked after the click has been handled and logs it. The window id is fixed to
        // main_id, so this builder fits only the main window.
        control.on_clicked = [this, name] {
            log.push_back("ticked " + std::to_string(number_property(layer, {main_id, name},
                                                                     Property::box_ticked)));
        };
        return control;
    }
    static ControlDefinition timer(const Text& name, int interval, Handler periodic) {
        ControlDefinition control;
        control.kind = ControlKind::timer;
        control.name = name;
        control.interval_ms = interval;
        control.on_periodic = std::move(periodic);
        return control;
    }
    static ControlDefinition menu(const Text& name) {
        ControlDefinition control;
        control.kind = ControlKind::menu;
        control.name = name;
        control.visible = false;
        return control;
    }
    // Setting text to the name is what makes each item's caption equal its name.
    static ControlDefinition menu_item(const Text& name, const Text& menu, Handler selected) {
        ControlDefinition control;
        control.kind = ControlKind::menu_item;
        control.name = name;
        control.text = name;
        control.menu = menu;
        control.on_selected = std::move(selected);
        return control;
    }
    // Returns the first control with that name so a test can change its handlers before define();
    // an absent name throws std::logic_error.
    ControlDefinition& control_of(WindowDefinition& window, const Text& name) {
        for (ControlDefinition& control : window.controls) {
            if (control.name == name) {
                return control;
            }
        }
        throw std::logic_error("no control " + name);
    }

    // An empty control name addresses the window itself; state and shown read its window_state and
    // window_shown properties.
    std::int64_t state(const WindowId& id) {
        return number_property(layer, {id, {}}, Property::window_state);
    }
    std::int64_t shown(const WindowId& id) {
        return number_property(layer, {id, {}}, Property::window_shown);
    }
    Text text(const Text& control) {
        return text_property(layer, {main_id, control}, Property::edit_text);
    }
    // Both setters address only the main window.
    void set_state(std::int64_t value) {
        layer.assign_property({main_id, {}}, Property::window_state, value);
    }
    void set_shown(std::int64_t value) {
        layer.assign_property({main_id, {}}, Property::window_shown, value);
    }

    // gtest builds a new fixture for each test, so each test starts with an unused layer, a zeroed
    // clock and an empty log.
    SimulatedWindowLayer layer;
    WindowDefinition main;
    WindowDefinition floating;
    std::vector<std::string> log;
};

// The centre of a 1920 x 1080 screen for the 435 x 417 window.
const ScreenRect centre{742, 331, 435, 417};

// An undefined id makes open_window return false and record a fault, not throw; before that the
// faults stay empty.
TEST_F(SimulatedLayerTest, OpeningActivatesTheWindowAndAnUndefinedOneIsAFault) {
    open_main();
    EXPECT_EQ(layer.active_window(), main_id);
    EXPECT_EQ(layer.window_definition(main_id)->title, "Zorvane");
    EXPECT_THAT(layer.faults(), IsEmpty());
    EXPECT_FALSE(layer.open_window("nowhere"));
    EXPECT_THAT(layer.faults(), ElementsAre("open_window of nowhere, which has no definition"));
}

// (1025 - 435) / 2 = 295 and (769 - 417) / 2 = 176; the width read back shows that the configured
// size took effect.
TEST_F(SimulatedLayerTest, CentringUsesIntegerDivisionOnTheConfiguredScreen) {
    layer.set_screen_size(1025, 769);
    open_main();
    EXPECT_EQ(layer.window_rect(main_id), (ScreenRect{295, 176, 435, 417}));
    EXPECT_EQ(layer.primary_screen_width(), 1025);
}

// Redefining floating as a normal window makes the stacking follow activation alone. Reopening the
// open main window runs no handlers, since log stays empty, and raises main above floating.
TEST_F(SimulatedLayerTest, OpenWindowOnAnOpenNormalWindowOnlyActivatesIt) {
    open_main();
    floating.always_on_top = false;
    layer.define_window(floating);
    ASSERT_TRUE(layer.open_window(float_id));
    ASSERT_EQ(layer.active_window(), float_id);
    log.clear();

    EXPECT_TRUE(layer.open_window(main_id));

    EXPECT_THAT(log, IsEmpty());
    EXPECT_EQ(layer.active_window(), main_id);
    EXPECT_THAT(layer.z_order(), ElementsAre(main_id, float_id));
}

// Floating stays first in z_order, which lists the topmost window first, even though main is
// active.
TEST_F(SimulatedLayerTest, AlwaysOnTopWindowsStayAboveTheOthers) {
    open_main();
    ASSERT_TRUE(layer.open_window(float_id));
    ASSERT_TRUE(layer.open_window(main_id));
    EXPECT_EQ(layer.active_window(), main_id);
    EXPECT_THAT(layer.z_order(), ElementsAre(float_id, main_id));
}

// Main ticks at 1000, 2000 … 6000. Floating, opened at 250, ticks at 3250 and 6250. Merged, that
// gives three main ticks, a floating tick, three more main ticks, then a floating tick.
TEST_F(SimulatedLayerTest, TimersCountFromTheirWindowsCreation) {
    open_main();
    layer.advance(250);
    layer.open_window(float_id);
    log.clear();

    layer.advance(6000); // now 6250

    EXPECT_THAT(log, ElementsAre("tick main", "tick main", "tick main", "tick float", "tick main",
                                 "tick main", "tick main", "tick float"));
    EXPECT_EQ(layer.now(), 6250);
}

// The first tick's advance moves the clock to 2500 and records a fault without running the tick
// due at 2000. That tick fires once, at 2500, after the handler returns, and no further tick comes
// before 2600.
TEST_F(SimulatedLayerTest, AdvanceInsideAHandlerOnlyLetsTimePass) {
    int ticks = 0;
    control_of(main, "时钟1").on_periodic = [this, &ticks] {
        log.push_back("tick main at " + std::to_string(layer.now()));
        if (ticks++ == 0) {
            layer.advance(1500);
        }
    };
    open_main();

    layer.advance(2600);

    EXPECT_THAT(log, ElementsAre("tick main at 1000", "tick main at 2500"));
    EXPECT_THAT(layer.faults(),
                ElementsAre("advance inside a handler; elapse lets a handler take time"));
}

// The click comes at 500 and the box stays open for 2000 ms, so ticks at 1000 and 2000 run while
// show_message waits. It then returns the scripted answer at 2500.
TEST_F(SimulatedLayerTest, TimersFireBehindAnOpenMessageBox) {
    control_of(main, "保存").on_clicked = [this] {
        log.push_back("box returned " + std::to_string(static_cast<int>(
                                            layer.show_message("保存成功！", 0, "提示！"))));
    };
    open_main();
    layer.advance(500);
    layer.answer_next_message(MessageAnswer::ok, 2000);

    ASSERT_TRUE(layer.click({main_id, "保存"}));

    EXPECT_THAT(log, ElementsAre("tick main", "tick main", "box returned 0"));
    ASSERT_EQ(layer.messages().size(), 1U);
    EXPECT_EQ(layer.messages()[0].text, "保存成功！");
    EXPECT_EQ(layer.messages()[0].caption, "提示！");
    EXPECT_EQ(layer.messages()[0].shown_at, 500);
    EXPECT_EQ(layer.now(), 2500);
    EXPECT_THAT(layer.faults(), IsEmpty());
}

// Each row gives a box's flags, an optional scripted answer, the answer expected back, and whether
// a fault is expected.
TEST_F(SimulatedLayerTest, MessageBoxesGiveTheScriptedButton) {
    struct Row {
        const char* name;
        int flags;
        std::optional<MessageAnswer> scripted;
        MessageAnswer result;
        bool fault;
    };
    const Row rows[] = {
        {"Yes", message_yes_no, MessageAnswer::yes, MessageAnswer::yes, false},
        {"No", message_yes_no, MessageAnswer::no, MessageAnswer::no, false},
        {"OK", message_ok, MessageAnswer::ok, MessageAnswer::ok, false},
        {"unscripted yes-no takes the default Yes", message_yes_no, std::nullopt,
         MessageAnswer::yes, true},
        {"unscripted OK", message_ok, std::nullopt, MessageAnswer::ok, true},
        {"No is not offered by an OK box", message_ok, MessageAnswer::no, MessageAnswer::ok, true},
        {"second button as default", message_yes_no | 0x100, std::nullopt, MessageAnswer::no, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row uses a new layer, so one row's script, faults and messages cannot reach the
        // next.
        SimulatedWindowLayer fresh;
        if (row.scripted) {
            fresh.answer_next_message(*row.scripted);
        }
        EXPECT_EQ(fresh.show_message("是否保留悬浮窗?", row.flags, "关闭提示"), row.result);
        EXPECT_EQ(fresh.faults().size(), row.fault ? 1U : 0U);
        ASSERT_EQ(fresh.messages().size(), 1U);
        // The record's scripted flag tells whether a script answered, even when that scripted
        // answer was refused, as in the OK box row.
        EXPECT_EQ(fresh.messages()[0].scripted, row.scripted.has_value());
        EXPECT_EQ(fresh.messages()[0].answer, row.result);
    }
}

// The fault quotes the keys as given. With no key closing the yes-no box, it still returns Yes.
TEST_F(SimulatedLayerTest, KeysThatCloseNoBoxAreAFault) {
    layer.press_in_next_message("\x1bq");
    EXPECT_EQ(layer.show_message("?", message_yes_no, "Zorvane"), MessageAnswer::yes);
    EXPECT_THAT(layer.faults(), ElementsAre("no key of \"\x1bq\" closes the box: ?"));
}

// Before any icon exists the tray click is refused. Updating an existing icon replaces its bytes
// instead of adding a second icon.
TEST_F(SimulatedLayerTest, TheTrayIconKeepsItsBytesAndOnlyAWindowWithOneHearsTheTray) {
    open_main();
    EXPECT_FALSE(layer.tray_click(main_id)); // no icon yet
    const core::ByteBuffer icon{0, 0, 1, 0, 5, 0, 16};
    const core::ByteBuffer other{0, 0, 1, 0, 1, 0};
    layer.update_tray_icon(main_id, icon, "Zorvane");
    layer.update_tray_icon(main_id, other, "Zorvane");
    EXPECT_EQ(layer.tray_icon_count(), 1);
    EXPECT_EQ(layer.tray_icon(main_id)->icon, other);
    EXPECT_THAT(layer.faults(), IsEmpty());

    // These two bytes are rejected as an icon file and recorded as a fault.
    layer.update_tray_icon(main_id, {'B', 'M'}, "Zorvane");
    EXPECT_THAT(layer.faults(),
                ElementsAre("update_tray_icon of main with bytes that are no icon file"));
}

// The right button is replaced so it only shows the tray menu. The scripted choice is used up on
// the first menu and selects nothing there, because 别的 belongs to another menu. The second menu
// finds no script, so both faults are recorded and no item handler runs.
TEST_F(SimulatedLayerTest, MenuFaultsAreRecorded) {
    main.on_right_button = [this] { layer.show_context_menu(main_id, "托盘", MenuMode::window); };
    open_main();
    layer.choose_next_menu_item("别的"); // lies under another menu

    ASSERT_TRUE(layer.right_button({main_id, {}}));
    ASSERT_TRUE(layer.right_button({main_id, {}}));

    EXPECT_THAT(log, IsEmpty());
    EXPECT_THAT(layer.faults(), ElementsAre("chose 别的, which menu 托盘 does not show",
                                            "unscripted menu 托盘 of main"));
}

// The menu stays open until 1500, so the tick at 1000 runs before the chosen item's handler.
TEST_F(SimulatedLayerTest, TimersFireBehindAnOpenMenu) {
    main.on_right_button = [this] { layer.show_context_menu(main_id, "托盘", MenuMode::window); };
    open_main();
    layer.choose_next_menu_item("退出", 1500);

    // The label has no handler of its own: the window under it hears the button.
    ASSERT_TRUE(layer.right_button({main_id, "股票1"}));

    EXPECT_THAT(log, ElementsAre("tick main", "exit selected"));
    EXPECT_EQ(layer.now(), 1500);
}

// The box keeps "007" while it has focus. Minimising takes the focus away, and the share-count
// rule then shows "7".
TEST_F(SimulatedLayerTest, MinimisingAndRestoringMoveTheWindow) {
    open_main();
    layer.type_text({main_id, "股票数量1"}, "007");

    ASSERT_TRUE(layer.minimise(main_id));
    EXPECT_EQ(text("股票数量1"), "7"); // the box lost the focus with its window
    EXPECT_FALSE(layer.click({main_id, "保存"}));
    EXPECT_FALSE(layer.active_window());
    ASSERT_TRUE(layer.restore(main_id));
    EXPECT_FALSE(layer.maximise(main_id)); // no maximise box

    // The window leaves for -32000 while minimised and returns centred, at (1920 - 435) / 2 = 742
    // with the half dropped.
    EXPECT_THAT(log, ElementsAre("moved 2 -32000", "moved 0 742"));
    EXPECT_EQ(layer.window_rect(main_id), centre);
}

// Each row sets the floating window's border, system menu and body-dragging. Every row gives it a
// title and a minimise box.
TEST_F(SimulatedLayerTest, OnlyACaptionBarOrADraggableBodyLetsTheUserMoveAWindow) {
    struct Row {
        const char* name;
        Border border;
        bool system_menu;
        bool drag_by_body;
        bool draggable;
        bool minimisable;
    };
    const Row rows[] = {
        {"fixed frame with system menu", Border::fixed, true, false, true, true},
        {"no border", Border::none, false, false, false, false},
        {"no border, dragged by its body", Border::none, false, true, true, false},
        {"frame and title but no system menu", Border::fixed, false, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        floating.border = row.border;
        floating.system_menu = row.system_menu;
        floating.drag_by_body = row.drag_by_body;
        floating.title = "T";
        floating.minimise_box = true;
        SimulatedWindowLayer screen;
        screen.define_window(floating);
        ASSERT_TRUE(screen.open_window(float_id));

        // A window the user cannot drag stays at left 0. The last row shows that a minimise box
        // does nothing without a system menu.
        EXPECT_EQ(screen.drag_window(float_id, 300, 400), row.draggable);
        EXPECT_EQ(screen.window_rect(float_id)->left, row.draggable ? 300 : 0);
        EXPECT_EQ(screen.minimise(float_id), row.minimisable);
    }
}

// The closing question stays open for 1000 ms, so the tick at 1000 runs behind it. Afterwards main
// and its tray icon are gone, but floating keeps the layer running.
TEST_F(SimulatedLayerTest, ClosingRunsWillBeDestroyedWithTimersFiringBehindItsQuestion) {
    main.on_will_be_destroyed = [this] {
        log.push_back("answer " + std::to_string(static_cast<int>(layer.show_message(
                                      "是否保留悬浮窗?", message_yes_no, "关闭提示"))));
    };
    open_main();
    layer.update_tray_icon(main_id, {0, 0, 1, 0, 1, 0}, "Zorvane");
    layer.open_window(float_id);
    log.clear();
    layer.answer_next_message(MessageAnswer::yes, 1000);

    ASSERT_TRUE(layer.close(main_id));

    EXPECT_THAT(log, ElementsAre("tick main", "answer 5"));
    EXPECT_FALSE(layer.window_exists(main_id));
    EXPECT_EQ(layer.tray_icon_count(), 0);
    EXPECT_TRUE(layer.running());
}

// The main window's way to the tray and back, as the program drives it:
// minimising hides it and shows an icon; a double-click on the icon shows it
// again, restored and centred.
TEST_F(SimulatedLayerTest, MinimiseToTrayAndBackByDoubleClick) {
    // At state 2 (minimised) the window hides itself and puts an icon in the tray; other moves do
    // nothing here.
    main.on_moved = [this] {
        if (state(main_id) == 2) {
            set_shown(0);
            layer.update_tray_icon(main_id, {0, 0, 1, 0, 1, 0}, "Zorvane");
        }
    };
    // Replaces the logging handler so that a double-click shows the window again and sets its
    // state.
    main.on_tray_event = [this](TrayEvent code) {
        log.push_back("tray " + std::to_string(static_cast<int>(code)));
        if (code == TrayEvent::double_clicked) {
            set_shown(1);
            set_state(1);
        }
    };
    open_main();
    layer.drag_window(main_id, 5, 6);

    // While hidden the window has no taskbar button, so restore is refused; only the tray can
    // bring it back.
    ASSERT_TRUE(layer.minimise(main_id));
    EXPECT_EQ(shown(main_id), 0);
    EXPECT_EQ(state(main_id), 2);
    EXPECT_FALSE(layer.restore(main_id)); // no taskbar button to restore it from

    // A single tray double-click reaches the handler three times, with codes 1, 2 and 1. Restoring
    // re-centres the window, even though it was dragged to 5, 6, and makes it active.
    ASSERT_TRUE(layer.tray_double_click(main_id));
    EXPECT_THAT(log, ElementsAre("tray 1", "tray 2", "tray 1"));
    EXPECT_EQ(shown(main_id), 1);
    EXPECT_EQ(state(main_id), 0);
    EXPECT_EQ(layer.window_rect(main_id), centre);
    EXPECT_EQ(layer.active_window(), main_id);
    EXPECT_EQ(layer.tray_icon_count(), 1);

    // The icon added earlier stays, and minimising again adds no second one.
    ASSERT_TRUE(layer.minimise(main_id));
    EXPECT_EQ(layer.tray_icon_count(), 1);
}

// Answering No removes the icon and ends the program inside the closing handler. Nothing after
// end_program in the handler runs, no window is destroyed, and later advances run no handlers.
TEST_F(SimulatedLayerTest, EndingTheProgramFromTheClosingQuestionDestroysNothing) {
    main.on_will_be_destroyed = [this] {
        if (layer.show_message("是否保留悬浮窗?", message_yes_no, "关闭提示") ==
            MessageAnswer::no) {
            layer.update_tray_icon(main_id, {}, {});
            layer.end_program(0);
        }
        log.push_back("after the question");
    };
    floating.on_will_be_destroyed = note("floating will be destroyed");
    open_main();
    layer.open_window(float_id);
    layer.update_tray_icon(main_id, {0, 0, 1, 0, 1, 0}, "Zorvane");
    layer.answer_next_message(MessageAnswer::no);

    ASSERT_TRUE(layer.close(main_id));

    EXPECT_TRUE(layer.ended());
    EXPECT_EQ(layer.exit_code(), 0);
    EXPECT_THAT(log, IsEmpty());
    EXPECT_EQ(layer.tray_icon_count(), 0);
    EXPECT_TRUE(layer.window_exists(float_id));
    EXPECT_FALSE(layer.running());
    layer.advance(10000);
    EXPECT_THAT(log, IsEmpty());
}

// end_program leaves the rest of the tick handler unrun. Afterwards user actions and opening are
// refused, run returns the exit code at once, and the window and icon stay in place.
TEST_F(SimulatedLayerTest, EndProgramStopsTheHandlerAndEverythingAfterIt) {
    control_of(main, "时钟1").on_periodic = [this] {
        log.push_back("tick main");
        layer.end_program(3);
        log.push_back("after end_program");
    };
    open_main();
    layer.update_tray_icon(main_id, {0, 0, 1, 0, 1, 0}, "Zorvane");

    layer.advance(5000);

    EXPECT_THAT(log, ElementsAre("tick main"));
    EXPECT_TRUE(layer.ended());
    EXPECT_EQ(layer.exit_code(), 3);
    EXPECT_FALSE(layer.click({main_id, "保存"}));
    EXPECT_FALSE(layer.close(main_id));
    EXPECT_FALSE(layer.open_window(float_id));
    EXPECT_EQ(layer.run(), 3);
    // Nothing was destroyed: the screen stays as it was at the end.
    EXPECT_TRUE(layer.window_exists(main_id));
    EXPECT_EQ(layer.tray_icon_count(), 1);
    EXPECT_THAT(log, ElementsAre("tick main"));
}

// The tick at 1000 ends the program while the box, scripted to stay open until 5000, is still
// showing. Both show_message and the click handler are left without "after the box" being logged,
// and the clock stays at 1000.
TEST_F(SimulatedLayerTest, EndProgramInsideANestedLoopUnwindsTheHandlerThatOpenedIt) {
    control_of(main, "时钟1").on_periodic = [this] { layer.end_program(0); };
    control_of(main, "保存").on_clicked = [this] {
        layer.show_message("保存成功！", message_ok, "提示！");
        log.push_back("after the box");
    };
    open_main();
    layer.answer_next_message(MessageAnswer::ok, 5000);

    ASSERT_TRUE(layer.click({main_id, "保存"}));

    EXPECT_THAT(log, IsEmpty());
    EXPECT_TRUE(layer.ended());
    EXPECT_EQ(layer.exit_code(), 0);
    EXPECT_EQ(layer.now(), 1000);
}

// open_window still reports success, but the window is not shown and nothing was logged.
TEST_F(SimulatedLayerTest, EndProgramInACreatedHandlerStopsTheOpening) {
    main.on_created = [this] { layer.end_program(0); };
    define();
    EXPECT_TRUE(layer.open_window(main_id));
    EXPECT_EQ(shown(main_id), 0);
    EXPECT_THAT(log, IsEmpty());
    EXPECT_FALSE(layer.running());
}

// Floating's first tick at 3000 discards it; main was closed at 2500 after two ticks. With no
// windows left, run returns 0 at 3000 without the program having ended.
TEST_F(SimulatedLayerTest, RunEndsWhenTheLastWindowIsGone) {
    control_of(floating, "时钟1").on_periodic = [this] { layer.discard_window(float_id); };
    open_main();
    layer.open_window(float_id);
    layer.at(2500, [this] { layer.close(main_id); });

    EXPECT_EQ(layer.run(), 0);

    EXPECT_EQ(layer.now(), 3000);
    EXPECT_THAT(log, ElementsAre("tick main", "tick main", "will be destroyed"));
    EXPECT_FALSE(layer.ended());
}

// From 0, ticks fall at 1000, 2000 and 3000 before the limit at 3500. Then run gives up with
// run_unfinished while main still exists.
TEST_F(SimulatedLayerTest, RunStopsAtItsLimitWhileWindowsRemain) {
    open_main();
    layer.set_run_limit(3500);
    EXPECT_EQ(layer.run(), run_unfinished);
    EXPECT_EQ(layer.now(), 3500);
    EXPECT_EQ(log.size(), 3U);
}

// A click made from inside the tick handler is refused, since a user cannot act while a handler is
// running.
TEST_F(SimulatedLayerTest, UserActionsAreRefusedWhileAHandlerRuns) {
    control_of(main, "时钟1").on_periodic = [this] {
        log.push_back(layer.click({main_id, "保存"}) ? "clicked" : "refused");
    };
    open_main();
    layer.advance(1000);
    EXPECT_THAT(log, ElementsAre("refused"));
}

// Reading and writing a control of a window that is defined but not open are two faults, and the
// read gives empty text. Then the text colour assigned to the edit box is the third fault, while
// the label's numeric colour is stored and read back.
TEST_F(SimulatedLayerTest, PropertyAccessToAWindowThatIsNotOpenIsAFault) {
    define();
    EXPECT_EQ(text("代码1"), "");
    layer.assign_property({main_id, "代码1"}, Property::edit_text, Text("1"));
    EXPECT_EQ(layer.faults().size(), 2U);
    open_main();
    layer.assign_property({main_id, "代码1"}, Property::label_colour, Text("red"));
    layer.assign_property({main_id, "股票1"}, Property::label_colour, std::int64_t{red});
    EXPECT_EQ(number_property(layer, {main_id, "股票1"}, Property::label_colour), red);
    EXPECT_EQ(layer.faults().size(), 3U);
}

} // namespace
} // namespace zorvane::ui
