// The window layer's contract, run against every layer through its driver.
// Texts are GBK bytes written as escapes, because this file is compiled both
// with GBK literals (the simulated layer's tests) and UTF-8 ones (Qt's).

#include "tests/ui/conformance/window_layer_conformance.h"

#include "assets/program_icon.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zorvane::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The ids under which SetUp's two definitions are given to the layer; a test that needs a window
// with no definition uses "nowhere" instead.
const WindowId main_id = "main";
const WindowId float_id = "float";

const Text shares_gbk = "\xb9\xc9\xc6\xb1"; // "股票"
// Captions a message box must show on its buttons, compared byte for byte with what the driver
// reports in last_message.
const Text yes_gbk = "\xca\xc7(Y)";         // "是(Y)"
const Text no_gbk = "\xb7\xf1(N)";          // "否(N)"
const Text ok_gbk = "\xc8\xb7\xb6\xa8";     // "确定"
const Text cancel_gbk = "\xc8\xa1\xcf\xfb"; // "取消"

// Declared ahead because check_window_states, a fixture member, takes a span of these rows before
// the struct itself is defined below.
struct WindowStateRow;

// Parameterised by the layer under test, so each TEST_P runs once per instantiated layer, always
// through a freshly made driver.
class WindowLayerConformance : public ::testing::TestWithParam<LayerUnderTest> {
protected:
    void SetUp() override {
        // A new driver per test, so no window, timer, tray icon or queued box answer carries over
        // from one test to the next.
        driver_ = GetParam().make();

        main_ = test_main_window(main_id);
        main_.on_created = note("created");
        // Reads the window state at the moment the handler runs, so a logged "moved N" shows the
        // state after the change that moved the window, which check_window_states relies on.
        main_.on_moved = [this] {
            log_.push_back("moved " +
                           std::to_string(number({main_id, {}}, Property::window_state)));
        };
        main_.on_will_be_destroyed = note("will be destroyed");
        main_.on_double_clicked = note("window double-clicked");
        main_.on_right_button = note("window right button");
        // The tray code is logged as its integer, so tests compare the exact codes the layer
        // reports for each shell action.
        main_.on_tray_event = [this](TrayEvent code) {
            log_.push_back("tray " + std::to_string(static_cast<int>(code)));
        };
        // The order here is the definition order: "code" comes first and so holds the focus when
        // the window opens, and Tab walks the boxes, button and check box in this order, passing
        // over the label and the menu entries.
        main_.controls = {
            control(ControlKind::edit_box, "code", 10, 10, core::InputRule::stock_code),
            control(ControlKind::edit_box, "shares", 10, 40, core::InputRule::share_count),
            control(ControlKind::edit_box, "cost", 10, 70, core::InputRule::cost_price),
            control(ControlKind::edit_box, "page", 10, 100),
            control(ControlKind::label, "name", 200, 10),
            control(ControlKind::button, "save", 200, 40),
            control(ControlKind::check_box, "box", 200, 70),
            control(ControlKind::menu, "tray", 0, 0),
            control(ControlKind::menu_item, "open", 0, 0),
            control(ControlKind::menu_item, "quit", 0, 0),
        };
        // The free box starts with "1", so every expectation for "page" in the typing tests begins
        // with that character.
        find(main_, "page").text = "1";
        find(main_, "page").width = 200;
        find(main_, "name").text = shares_gbk;
        find(main_, "name").width = 120;
        find(main_, "save").text = "save";
        find(main_, "save").on_clicked = note("save clicked");
        find(main_, "box").text = "box";
        // The ticked state is read inside the handler, which lets
        // ACheckBoxHasChangedWhenItsHandlerRuns see whether the click was applied before the
        // handler was called.
        find(main_, "box").on_clicked = [this] {
            log_.push_back("ticked " + std::to_string(number_property(layer(), {main_id, "box"},
                                                                      Property::box_ticked)));
        };
        // The "tray" menu is a pop-up menu, not shown on the window; its items are attached to it
        // below through their menu field.
        find(main_, "tray").visible = false;
        for (const char* item : {"open", "quit"}) {
            ControlDefinition& entry = find(main_, item);
            entry.text = item;
            entry.menu = "tray";
            // Each item logs its own caption, so a test can tell which item a pop-up menu
            // delivered.
            entry.on_selected = note(std::string(item) + " selected");
        }

        // The floating window only logs its destruction; tests use it as a second open window and
        // to check that Esc leaves a window that is not defined to close on it.
        floating_ = test_floating_window(float_id);
        floating_.on_will_be_destroyed = note("float will be destroyed");
    }

    // driver_ is the first member and would otherwise be destroyed last, after log_ and the
    // definitions whose handlers capture this; resetting it here ends the layer while they are all
    // still alive.
    void TearDown() override { driver_.reset(); }

    WindowLayer& layer() { return driver_->layer(); }
    LayerDriver& driver() { return *driver_; }

    // Both windows are defined but only main is opened; the log is cleared after settling, so a
    // test's expectations see only the events of its own actions.
    void open_main() {
        layer().define_window(main_);
        layer().define_window(floating_);
        ASSERT_TRUE(layer().open_window(main_id));
        driver().settle();
        log_.clear();
    }

    // Builds a handler that logs a fixed line; `what` is captured by value, so the handler stays
    // valid after the caller's string is gone.
    Handler note(const std::string& what) {
        return [this, what] { log_.push_back(what); };
    }

    static ControlDefinition control(ControlKind kind, const Text& name, int left, int top,
                                     core::InputRule rule = core::InputRule::any) {
        // The kind, name and input rule come from the shared test_control helper; only the
        // position is set here, and a rule-less control defaults to InputRule::any.
        ControlDefinition made = test_control(kind, name, rule);
        made.left = left;
        made.top = top;
        return made;
    }

    // Edits the definition in place; changes made after the window is defined take effect only
    // when the definition is given to the layer again, as open_main does.
    static ControlDefinition& find(WindowDefinition& window, const Text& name) {
        for (ControlDefinition& made : window.controls) {
            if (made.name == name) {
                return made;
            }
        }
        ADD_FAILURE() << "no control " << name;
        // The function must return a reference and has none to give, so after recording the
        // failure it stops the whole test process.
        std::abort();
    }

    // Appends a timer to a definition; it has to be called before open_main, since the definition
    // is handed to the layer there.
    void add_timer(WindowDefinition& window, const Text& name, int interval, Handler periodic) {
        ControlDefinition timer = control(ControlKind::timer, name, 0, 0);
        timer.interval_ms = interval;
        timer.on_periodic = std::move(periodic);
        window.controls.push_back(timer);
    }

    // Lets time pass until done() holds; the bound only stops a broken test.
    bool idle_until(const std::function<bool()>& done) {
        // 200 steps of 25 ms give a bound of 5000 ms; done() is checked before each step, so an
        // already true condition costs no idle time.
        for (int i = 0; i < 200 && !done(); ++i) {
            driver().idle(25);
        }
        return done();
    }

    std::int64_t number(const ControlRef& control, Property property) {
        return number_property(layer(), control, property);
    }
    // Always reads from the main window, by the box's name.
    Text edit_text(const Text& box) {
        return text_property(layer(), {main_id, box}, Property::edit_text);
    }
    // Compares texts of many kilobytes without printing them whole.
    static ::testing::AssertionResult same_text(const std::optional<Text>& actual,
                                                const Text& expected) {
        // Equal texts pass at once; only a mismatch builds a description, so the many-kilobyte
        // texts are never formatted on success.
        if (actual == expected) {
            return ::testing::AssertionSuccess();
        }
        // Describes a text by its size and its first and last 24 bytes; the min keeps the tail
        // start at 0 when the text is shorter than 24 bytes, so substr never gets an out-of-range
        // position.
        const auto describe = [](const Text& text) {
            return std::to_string(text.size()) + " bytes beginning " +
                   ::testing::PrintToString(text.substr(0, 24)) + " and ending " +
                   ::testing::PrintToString(
                       text.substr(text.size() - std::min<std::size_t>(text.size(), 24)));
        };
        return ::testing::AssertionFailure()
               << (actual ? describe(*actual) : "nothing") << ", not " << describe(expected);
    }
    std::int64_t shown(const WindowId& window) {
        return number({window, {}}, Property::window_shown);
    }
    // Writes to the main window only; 0 hides it, as the tests that hide the window before acting
    // on it use it.
    void set_shown(std::int64_t value) {
        layer().assign_property({main_id, {}}, Property::window_shown, value);
    }
    void set_state(std::int64_t value) {
        layer().assign_property({main_id, {}}, Property::window_state, value);
    }
    std::int64_t state() { return number({main_id, {}}, Property::window_state); }
    void check_window_states(std::span<const WindowStateRow> rows);

    // Where a window of the given outer size lies when centred on the primary screen.
    DriverRect centred(int width, int height) {
        // Integer division rounds down: a 435-wide window on a 1024-wide screen gets left (1024 -
        // 435) / 2 = 294. The width comes from the layer, the height from the driver.
        return {(layer().primary_screen_width() - width) / 2,
                (driver().screen_height() - height) / 2, width, height};
    }

    std::unique_ptr<LayerDriver> driver_;
    WindowDefinition main_;
    WindowDefinition floating_;
    // Every handler of the fixture appends here; tests compare it as an ordered list of events.
    std::vector<std::string> log_;
};

// --- Windows: creation, properties, placement ---

TEST_P(WindowLayerConformance, CreationFiresCreatedThenMovedAndThenShowsTheWindow) {
    // Replaces SetUp's handler to log whether the window is already shown when created fires; the
    // test expects 0, so showing comes after creation.
    main_.on_created = [this] {
        log_.push_back("created, shown " + std::to_string(shown(main_id)));
    };
    // Defined hidden, so opening it must leave window_shown at 0 while still placing it.
    floating_.visible = false;
    layer().define_window(main_);
    layer().define_window(floating_);

    ASSERT_TRUE(layer().open_window(main_id));
    ASSERT_TRUE(layer().open_window(float_id));
    driver().settle();

    EXPECT_THAT(log_, ElementsAre("created, shown 0", "moved 0"));
    EXPECT_EQ(shown(main_id), 1);
    // The main window opens centred at its defined outer size of 435 by 417.
    EXPECT_EQ(driver().window_rect(main_id), centred(435, 417));
    EXPECT_EQ(shown(float_id), 0) << "defined hidden";
    // The floating window keeps the position and size its definition gives, 0,50 and 100 by 100,
    // rather than being centred.
    EXPECT_EQ(driver().window_rect(float_id), (DriverRect{0, 50, 100, 100}));
    EXPECT_EQ(edit_text("page"), "1");
    EXPECT_EQ(text_property(layer(), {main_id, "name"}, Property::label_text), shares_gbk);
    EXPECT_EQ(text_property(layer(), {main_id, {}}, Property::label_text), "Zorvane");
    // Opening an id with no definition fails rather than creating an empty window.
    EXPECT_FALSE(layer().open_window("nowhere")) << "no definition";
}

TEST_P(WindowLayerConformance, PropertiesReadBackWhatWasWrittenByteForByte) {
    open_main();
    const ControlRef name{main_id, "name"};
    // Byte strings of several kinds, the empty text among them, each written and read back; the
    // label must neither convert nor drop any byte.
    const Text labels[] = {"\xc6\xb1 12", "A\xb9",
                           "\xff\xff"
                           "B",
                           "\xff\xb9\xc9", ""};
    for (const Text& text : labels) {
        SCOPED_TRACE(text);
        layer().assign_property(name, Property::label_text, text);
        EXPECT_EQ(text_property(layer(), name, Property::label_text), text);
    }
    // Each colour is written as an int64 and must come back as the same number.
    for (const Colour colour : {red, green, Colour{0x00FF8000}, black}) {
        layer().assign_property(name, Property::label_colour, std::int64_t{colour});
        EXPECT_EQ(number(name, Property::label_colour), colour);
    }
    const ControlRef box{main_id, "box"};
    EXPECT_EQ(number(box, Property::box_ticked), 0);
    layer().assign_property(box, Property::box_ticked, std::int64_t{1});
    EXPECT_EQ(number(box, Property::box_ticked), 1);
    layer().assign_property(box, Property::box_ticked, std::int64_t{0});
    EXPECT_EQ(number(box, Property::box_ticked), 0);

    // A window's caption is its title.
    layer().assign_property({main_id, {}}, Property::label_text, Text("\xb9\xc9"));
    EXPECT_EQ(text_property(layer(), {main_id, {}}, Property::label_text), "\xb9\xc9");
    // None of the writes above, title included, may produce a logged event.
    EXPECT_THAT(log_, IsEmpty()) << "writing a property fires no event";
}

TEST_P(WindowLayerConformance, ButtonsAndCheckBoxesTakeANewCaptionAsLabelsDo) {
    open_main();
    for (const char* name : {"save", "box"}) {
        SCOPED_TRACE(name);
        const ControlRef button{main_id, name};
        // Writing label_text on a button or check box must change both the property and the
        // caption the user sees.
        layer().assign_property(button, Property::label_text, shares_gbk);
        EXPECT_EQ(text_property(layer(), button, Property::label_text), shares_gbk);
        EXPECT_EQ(driver().shown_text(button), shares_gbk);
    }
    EXPECT_THAT(log_, IsEmpty());
}

// The logic never reads what is not there; when it does, a text property
// still gives a text and the others a number.
TEST_P(WindowLayerConformance, ReadsOfWhatIsNotThereGiveAnEmptyValueOfTheRightKind) {
    // Each row pairs a read with the exact PropertyValue expected, so a text property must give an
    // empty Text and a numeric one a 0 int64, not merely something empty.
    const struct {
        const char* name;
        ControlRef control;
        Property property;
        PropertyValue value;
    } rows[] = {
        {"the title of a window not open", {"nowhere", {}}, Property::label_text, Text()},
        {"the state of a window not open",
         {"nowhere", {}},
         Property::window_state,
         std::int64_t{0}},
        {"a label of a window not open", {"nowhere", "name"}, Property::label_text, Text()},
        {"the text of a control that does not exist",
         {main_id, "nothing"},
         Property::edit_text,
         Text()},
        {"the colour of a control that does not exist",
         {main_id, "nothing"},
         Property::label_colour,
         std::int64_t{0}},
    };
    open_main();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Comparing the whole variant makes a value of the wrong kind fail even when both are
        // empty.
        EXPECT_EQ(layer().property_value(row.control, row.property), row.value);
    }
}

TEST_P(WindowLayerConformance, LabelsShowTheirTextAsPlainCharacters) {
    open_main();
    const ControlRef name{main_id, "name"};
    // Markup and entity texts must be shown as their literal characters, not interpreted.
    for (const Text& text : {Text("<b>A</b>&amp;"), Text("<i>\xb1\xa3</i>"), shares_gbk}) {
        SCOPED_TRACE(text);
        layer().assign_property(name, Property::label_text, text);
        EXPECT_EQ(driver().shown_text(name), text);
    }
}

// Where a row leaves the window: anywhere (minimised windows are parked where
// the system likes), where it was placed, centred, or over the whole screen.
enum class Place { any, placed, centred, whole_screen };

// minimised_first and hidden_first set up the window before the write; value is what is written to
// window_state; state and shown are what must be read back; place is where the window must stand;
// moves says whether a moved event must be logged.
struct WindowStateRow {
    const char* name;
    bool minimised_first;
    bool hidden_first;
    std::int64_t value;
    std::int64_t state;
    std::int64_t shown;
    Place place;
    bool moves;
};

// Runs each row on a new main window placed away from the centre.
void WindowLayerConformance::check_window_states(std::span<const WindowStateRow> rows) {
    // Defines both windows once; each row then discards and reopens main, so rows start from the
    // same open, normal window.
    open_main();
    for (const WindowStateRow& row : rows) {
        SCOPED_TRACE(row.name);
        layer().discard_window(main_id);
        // Settling after the discard lets the deferred destruction happen before open_window, so
        // the open creates a new window rather than restoring the old one.
        driver().settle();
        ASSERT_TRUE(layer().open_window(main_id));
        // Placing the window at 10,20 keeps it away from the centre, so a row that centres the
        // window is told apart from one that leaves it in place.
        layer().place_window(main_id, 10, 20);
        if (row.minimised_first) {
            set_state(2);
        }
        if (row.hidden_first) {
            set_shown(0);
        }
        // The setup's own events are delivered and then cleared, so the log checked below holds
        // only what the row's write caused.
        driver().settle();
        log_.clear();

        set_state(row.value);
        driver().settle();

        EXPECT_EQ(state(), row.state);
        EXPECT_EQ(shown(main_id), row.shown);
        // The primary screen's full rectangle, which a maximised window's outer rectangle must
        // equal.
        const DriverRect whole{0, 0, layer().primary_screen_width(), driver().screen_height()};
        switch (row.place) {
        case Place::any:
            break;
        case Place::placed:
            EXPECT_EQ(driver().window_rect(main_id), (DriverRect{10, 20, 435, 417}));
            break;
        case Place::centred:
            EXPECT_EQ(driver().window_rect(main_id), centred(435, 417));
            break;
        case Place::whole_screen:
            EXPECT_EQ(driver().window_rect(main_id), whole);
            break;
        }
        if (row.moves) {
            // The moved handler sees the window as it is after the change.
            ASSERT_FALSE(log_.empty());
            // Only the last moved event is checked, since a change may move the window more than
            // once; it must carry the state that was just written.
            EXPECT_EQ(log_.back(), "moved " + std::to_string(row.state));
        } else {
            EXPECT_THAT(log_, IsEmpty());
        }
    }
}

TEST_P(WindowLayerConformance, WritingWindowStateActsOnlyWhileTheWindowIsShown) {
    // Read row by row: "below 0 is clamped to 0" starts minimised, writes -4 and must end in state
    // 0, shown and still at 10,20, with a moved event; hidden rows write without any effect or
    // event.
    const WindowStateRow rows[] = {
        {"restore and centre a minimised window", true, false, 1, 0, 1, Place::centred, true},
        {"centre a normal window", false, false, 1, 0, 1, Place::centred, true},
        {"restore on a hidden window changes nothing", false, true, 1, 0, 0, Place::placed, false},
        {"restore on a hidden minimised window changes nothing", true, true, 1, 2, 0, Place::any,
         false},
        {"normal restores without centring", true, false, 0, 0, 1, Place::placed, true},
        {"minimise moves the window away", false, false, 2, 2, 1, Place::any, true},
        {"below 0 is clamped to 0", true, false, -4, 0, 1, Place::placed, true},
        {"minimise on a hidden window changes nothing", false, true, 2, 0, 0, Place::placed, false},
    };
    check_window_states(rows);
}

TEST_P(WindowLayerConformance, MaximisingCoversTheWholeScreen) {
    // Skipped by the layer's name; the reason is given in the skip message itself.
    if (std::string_view(GetParam().name) == "win32") {
        GTEST_SKIP() << "Windows hangs a maximised window's frame beyond the screen's edges, "
                        "so its outer rectangle is larger than the screen; the Win32 layer's "
                        "own tests check where it goes";
    }
    // A value above 3 is expected to act exactly as 3 does.
    const WindowStateRow rows[] = {
        {"maximise", false, false, 3, 3, 1, Place::whole_screen, true},
        {"above 3 is clamped to 3", false, false, 7, 3, 1, Place::whole_screen, true},
    };
    check_window_states(rows);
}

TEST_P(WindowLayerConformance, OpenWindowOnAnOpenWindowRestoresOrActivatesWithoutCreating) {
    open_main();
    layer().place_window(main_id, 10, 20);
    // The window is minimised and then hidden, so the following open_window has both to show it
    // and to restore it.
    set_state(2);
    set_shown(0);
    driver().settle();
    log_.clear();

    EXPECT_TRUE(layer().open_window(main_id));
    driver().settle();

    EXPECT_EQ(shown(main_id), 1) << "restoring shows a hidden window";
    EXPECT_EQ(state(), 0);
    ASSERT_FALSE(log_.empty());
    // Restoring may move the window more than once, but each event must report state 0 and none
    // may be a created event.
    EXPECT_THAT(log_, ::testing::Each("moved 0")) << "restored, not created";
    EXPECT_EQ(driver().window_rect(main_id), (DriverRect{10, 20, 435, 417}));

    log_.clear();
    EXPECT_TRUE(layer().open_window(main_id));
    driver().settle();
    // On a window that is open, shown and normal, open_window changes nothing that fires an event.
    EXPECT_THAT(log_, IsEmpty()) << "an open normal window is only activated";
}

TEST_P(WindowLayerConformance, PlaceWindowMovesOnlyWhenTheRectangleChanges) {
    open_main();
    // Without a width and height, place_window keeps the window's size and only moves it.
    layer().place_window(main_id, 30, 40);
    driver().settle();
    EXPECT_EQ(driver().window_rect(main_id), (DriverRect{30, 40, 435, 417}));
    EXPECT_THAT(log_, ElementsAre("moved 0"));

    log_.clear();
    // The same rectangle given in full again must not fire moved.
    layer().place_window(main_id, 30, 40, 435, 417);
    driver().settle();
    EXPECT_THAT(log_, IsEmpty());

    // Giving only a width changes the width and keeps the height of 417.
    layer().place_window(main_id, 30, 40, 200);
    driver().settle();
    EXPECT_EQ(driver().window_rect(main_id), (DriverRect{30, 40, 200, 417}));
}

TEST_P(WindowLayerConformance, DiscardIsCarriedOutAfterTheHandlerReturns) {
    // The handler discards its own window and at once asks whether it exists; it still does, since
    // the discard is carried out after the handler returns.
    find(main_, "save").on_clicked = [this] {
        layer().discard_window(main_id);
        log_.push_back("exists " + std::to_string(layer().window_exists(main_id)));
    };
    add_timer(main_, "clock", 100, note("tick"));
    open_main();
    // The tray icon and the edited page text are set up so the test can check that both go with
    // the discarded window.
    layer().update_tray_icon(main_id, assets::program_icon(), "Zorvane");
    layer().assign_property({main_id, "page"}, Property::edit_text, Text("7"));

    ASSERT_TRUE(driver().click({main_id, "save"}));
    driver().settle();

    EXPECT_FALSE(layer().window_exists(main_id));
    EXPECT_EQ(driver().tray_tip(main_id), std::nullopt) << "the icon goes with its window";
    // The timer may tick anywhere among the other events, so its ticks are removed before the
    // order is compared.
    std::erase(log_, "tick");
    EXPECT_THAT(log_, ElementsAre("exists 1", "will be destroyed"));
    log_.clear();
    // 350 ms is more than three intervals of the 100 ms timer, so a timer that outlived its window
    // would have ticked.
    driver().idle(350);
    EXPECT_THAT(log_, IsEmpty()) << "its timers went with it";

    // Opened again, it starts from its definition.
    ASSERT_TRUE(layer().open_window(main_id));
    driver().settle();
    std::erase(log_, "tick");
    EXPECT_THAT(log_, ElementsAre("created", "moved 0"));
    // The reopened window shows its definition's "1", not the "7" written before the discard.
    EXPECT_EQ(edit_text("page"), "1");
}

TEST_P(WindowLayerConformance, OpeningAWindowWhoseDiscardIsPendingCreatesItAnew) {
    // A discard followed by an open within one handler: the open must first finish the pending
    // discard and then create the window anew, all before the handler logs.
    main_.on_double_clicked = [this] {
        layer().discard_window(main_id);
        layer().open_window(main_id);
        log_.push_back("exists " + std::to_string(layer().window_exists(main_id)));
    };
    open_main();

    ASSERT_TRUE(driver().double_click({main_id, {}}));
    driver().settle();

    EXPECT_THAT(log_, ElementsAre("will be destroyed", "created", "moved 0", "exists 1"));
    // The discard that was pending must not later destroy the new window created under the same
    // id.
    EXPECT_TRUE(layer().window_exists(main_id)) << "the stale discard misses the new window";
}

TEST_P(WindowLayerConformance, AWindowDiscardedWhileBeingCreatedIsNeverShown) {
    // Discarding from inside on_created: the window still exists when open_window returns and is
    // destroyed only once events are settled.
    main_.on_created = [this] { layer().discard_window(main_id); };
    main_.on_will_be_destroyed = [this] {
        log_.push_back("will be destroyed, shown " + std::to_string(shown(main_id)));
    };
    layer().define_window(main_);

    EXPECT_TRUE(layer().open_window(main_id));
    EXPECT_TRUE(layer().window_exists(main_id));
    driver().settle();

    // No "created" line is logged because on_created is replaced here; the window is destroyed
    // without ever having been shown.
    EXPECT_THAT(log_, ElementsAre("moved 0", "will be destroyed, shown 0"));
    EXPECT_FALSE(layer().window_exists(main_id));
}

// The close button and Esc ask the window's close-requested handler first,
// which may keep the window open, what was typed in it untouched (the main
// window does so when its page could not be saved). A discard does not ask.
TEST_P(WindowLayerConformance, ACloseRequestedHandlerMayKeepTheWindowOpen) {
    // Captured by reference, so the handler follows the value the test sets between steps.
    bool keep = true;
    main_.on_close_requested = [&] {
        log_.push_back("close requested");
        if (keep) {
            // While the window is kept open, each close request shows an OK box, which the test
            // answers through the driver.
            layer().show_message("\xb1\xa3\xb4\xe6\xca\xa7\xb0\xdc\xa3\xa1", message_ok,
                                 "\xcc\xe1\xca\xbe\xa3\xa1");
        }
        // Returning false keeps the window open; true lets the close go on.
        return !keep;
    };
    open_main();
    // Typed at the end of the "1" the box starts with, giving "123"; the check below shows the
    // refused closes left it untouched.
    ASSERT_TRUE(driver().type({main_id, "page"}, "23"));

    // The answer is set up before the key press so that the box opened in the handler is answered
    // at once.
    driver().answer_next_message(BoxResponse::press(MessageAnswer::ok), 0);
    ASSERT_TRUE(driver().press_escape(main_id));
    // Waits until the box from the first request has been shown, so the second request does not
    // overlap it.
    ASSERT_TRUE(idle_until([&] { return driver().last_message().has_value(); }));
    driver().settle();
    driver().answer_next_message(BoxResponse::press(MessageAnswer::ok), 0);
    ASSERT_TRUE(driver().close(main_id));
    ASSERT_TRUE(idle_until([&] { return log_.size() >= 2; }));
    // An extra 100 ms, so a close that was wrongly carried out late would still show up in the
    // checks below.
    driver().idle(100);
    EXPECT_TRUE(layer().window_exists(main_id));
    EXPECT_EQ(shown(main_id), 1);
    EXPECT_EQ(edit_text("page"), "123");
    EXPECT_THAT(log_, ElementsAre("close requested", "close requested"));

    // Now the handler lets the close go on and shows no box, so no answer needs to be set up.
    keep = false;
    log_.clear();
    ASSERT_TRUE(driver().close(main_id));
    ASSERT_TRUE(idle_until([&] { return !layer().window_exists(main_id); }));
    EXPECT_THAT(log_, ElementsAre("close requested", "will be destroyed"));

    keep = true;
    ASSERT_TRUE(layer().open_window(main_id));
    driver().settle();
    log_.clear();
    // A discard does not call the close-requested handler: the log holds only the destruction.
    layer().discard_window(main_id);
    driver().settle();
    EXPECT_FALSE(layer().window_exists(main_id));
    EXPECT_THAT(log_, ElementsAre("will be destroyed"));
}

TEST_P(WindowLayerConformance, EscClosesOnlyAWindowDefinedSo) {
    open_main();
    ASSERT_TRUE(layer().open_window(float_id));
    driver().settle();
    log_.clear();

    // Only the effect counts here, not whether the key press was delivered: the floating window
    // must still exist afterwards.
    driver().press_escape(float_id);
    driver().settle();
    EXPECT_TRUE(layer().window_exists(float_id));

    ASSERT_TRUE(driver().press_escape(main_id));
    driver().settle();
    EXPECT_FALSE(layer().window_exists(main_id));
    EXPECT_THAT(log_, ElementsAre("will be destroyed"));
}

// --- Input ---

TEST_P(WindowLayerConformance, PointerEventsReachTheWindowThroughLabelsWithoutHandlers) {
    // A double click and a right click on the window body, and a right click on a label with no
    // handler, must all reach the window's own handlers.
    open_main();
    ASSERT_TRUE(driver().double_click({main_id, {}}));
    ASSERT_TRUE(driver().right_button({main_id, {}}));
    ASSERT_TRUE(driver().right_button({main_id, "name"}));
    driver().settle();
    EXPECT_THAT(log_,
                ElementsAre("window double-clicked", "window right button", "window right button"));

    log_.clear();
    // The handler takes effect only when the definition is given again, which is why the window is
    // discarded and reopened through open_main.
    find(main_, "name").on_right_button = note("label right button");
    layer().discard_window(main_id);
    driver().settle();
    open_main();
    ASSERT_TRUE(driver().right_button({main_id, "name"}));
    driver().settle();
    EXPECT_THAT(log_, ElementsAre("label right button"));
}

TEST_P(WindowLayerConformance, ACheckBoxHasChangedWhenItsHandlerRuns) {
    open_main();
    // Two clicks: the first logs 1 and the second 0, each read inside the handler after the box
    // changed.
    ASSERT_TRUE(driver().click({main_id, "box"}));
    ASSERT_TRUE(driver().click({main_id, "box"}));
    driver().settle();
    EXPECT_THAT(log_, ElementsAre("ticked 1", "ticked 0"));
}

// name labels the row, box is the control typed into, while_focused is the text before the focus
// leaves and after_leaving the text once the box's normal form is applied.
struct TypingRow {
    const char* name;
    const char* box;
    std::vector<std::string> runs; // typed; a run starting with "|paste|" is pasted
    Text while_focused;
    Text after_leaving;
};

TEST_P(WindowLayerConformance, TypedTextPassesTheBoxRuleAndTakesItsNormalFormOnLeaving) {
    // Traced by the code box's rule: "6a0b0-0c001" loses its letters to 6,0,0,-,0,0,1, and typing
    // stops once six characters are in, giving "600-00"; a paste of "12a4567890" after "60" fills
    // the four places left as "12a4" without filtering.
    const TypingRow rows[] = {
        {"code keeps leading zeros", "code", {"000001"}, "000001", "000001"},
        {"code drops letters and stops at six", "code", {"6a0b0-0c001"}, "600-00", "600-00"},
        {"shares lose leading zeros", "shares", {"007"}, "007", "7"},
        {"zero shares become empty", "shares", {"0"}, "0", ""},
        {"shares drop a point", "shares", {"1a2-.3"}, "12-3", "12"},
        {"shares clamp to 32 bits", "shares", {"99999999999"}, "99999999999", "2147483647"},
        {"cost drops letters", "cost", {"1a2.5x1"}, "12.51", "12.51"},
        {"cost has six significant digits", "cost", {"12.3456789"}, "12.3456789", "12.3457"},
        {"zero cost becomes empty", "cost", {"0.0"}, "0.0", ""},
        {"a pasted bar stays", "code", {"12", "|paste||3"}, "12|3", "12|3"},
        {"paste keeps the length limit", "code", {"|paste|12345678"}, "123456", "123456"},
        {"paste is cut to the room left, unfiltered",
         "code",
         {"60", "|paste|12a4567890"},
         "6012a4",
         "6012a4"},
        {"a free box takes a whole paste",
         "page",
         {"|paste|12a4567890"},
         "112a4567890",
         "112a4567890"},
        {"a free box takes everything",
         "page",
         {"a|b \xd2\xb3\xc2\xeb"},
         "1a|b \xd2\xb3\xc2\xeb",
         "1a|b \xd2\xb3\xc2\xeb"},
    };
    open_main();
    for (const TypingRow& row : rows) {
        SCOPED_TRACE(row.name);
        const ControlRef box{main_id, row.box};
        // Every rule box is emptied first; "page" keeps its "1", so rows typed into it expect that
        // leading "1".
        if (std::string(row.box) != "page") {
            layer().assign_property(box, Property::edit_text, Text());
        }
        for (const std::string& run : row.runs) {
            // rfind at position 0 checks for the prefix; substr(7) drops the seven-character
            // "|paste|" marker and pastes the rest.
            if (run.rfind("|paste|", 0) == 0) {
                ASSERT_TRUE(driver().paste(box, run.substr(7)));
            } else {
                ASSERT_TRUE(driver().type(box, run));
            }
        }
        EXPECT_EQ(edit_text(row.box), row.while_focused);
        driver().leave(box);
        EXPECT_EQ(edit_text(row.box), row.after_leaving);
        // "page" is put back to "1" after each row, so every row that uses it starts from the same
        // text.
        layer().assign_property({main_id, "page"}, Property::edit_text, Text("1"));
    }
    EXPECT_THAT(log_, IsEmpty()) << "edit boxes fire no event";
}

// A new window has the keyboard focus on its first control that takes it,
// so that typing at once fills its first box; Tab goes through the controls
// that take the keyboard in the order the definition gives them, labels
// passed over, and from the last back to the first.
TEST_P(WindowLayerConformance, TheFocusStartsInTheFirstBoxAndTabFollowsTheDefinition) {
    open_main();
    // The focus starts in the first control that takes it, so typing at the focus without clicking
    // fills "code".
    EXPECT_EQ(driver().focus(main_id), Text("code"));
    ASSERT_TRUE(driver().type_at_focus("600036"));
    EXPECT_EQ(edit_text("code"), "600036");
    std::vector<Text> reached;
    // Six presses visit the five other focusable controls and wrap round to "code", passing over
    // the label and menu entries.
    for (int press = 0; press < 6; ++press) {
        ASSERT_TRUE(driver().press_tab(main_id));
        driver().settle();
        reached.push_back(driver().focus(main_id).value_or(Text("(none)")));
    }
    EXPECT_THAT(reached, ElementsAre("shares", "cost", "page", "save", "box", "code"));
    EXPECT_THAT(log_, IsEmpty()) << "moving the focus fires no event";
}

TEST_P(WindowLayerConformance, EditingKeysAndProgramTextsAreNotFiltered) {
    open_main();
    // Texts the program sets pass whole, normal form or not, limit or not.
    layer().assign_property({main_id, "shares"}, Property::edit_text, Text("007"));
    layer().assign_property({main_id, "code"}, Property::edit_text, Text("12345678"));
    driver().idle(100);
    EXPECT_EQ(edit_text("shares"), "007");
    EXPECT_EQ(edit_text("code"), "12345678");

    // "8" is added to give "0078", two Backspaces leave "00", and when the click moves the focus
    // away the shares normal form turns "00" into the empty text.
    ASSERT_TRUE(driver().type({main_id, "shares"}, "8"));
    ASSERT_TRUE(driver().erase({main_id, "shares"}, 2));
    EXPECT_EQ(edit_text("shares"), "00");
    ASSERT_TRUE(driver().click({main_id, "save"})); // the button takes the focus
    EXPECT_EQ(edit_text("shares"), "");

    // A label takes no typing, so the driver reports that the user could not have done it.
    EXPECT_FALSE(driver().type({main_id, "name"}, "x")) << "a label takes no typing";
}

// A page field the user has not edited is saved exactly as it was read: the
// boxes give back the bytes they were given, however long, whether or not
// they decode; only the user's own typing changes them.
TEST_P(WindowLayerConformance, UneditedFieldsReadBackByteForByte) {
    Text long_field;
    // A repeating record is appended until at least 40000 bytes and then cut to exactly 40000,
    // which may split the last record or a two-byte character.
    while (long_field.size() < 40000) {
        long_field += "\xb9\xc9\xc6\xb1|600000|12.5|";
    }
    long_field.resize(40000);
    const struct {
        const char* name;
        const char* box;
        Text text;
    } rows[] = {
        {"40000 bytes in a free box", "page", long_field},
        {"40000 bytes in the code box", "code", long_field},
        {"bytes that are no GBK", "page", "a\x81\x20z\xff\xfe"},
        {"a lone lead byte at the end", "cost", "12\xb9"},
        {"no GBK in a number box", "shares",
         "\xff\xfe"
         "7"},
    };
    open_main();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ControlRef box{main_id, row.box};
        layer().assign_property(box, Property::edit_text, row.text);
        driver().settle();
        EXPECT_EQ(edit_text(row.box), row.text);
        // The size is checked apart from the content, so a length difference is reported as such.
        EXPECT_EQ(edit_text(row.box).size(), row.text.size());
    }

    // The user's typing is what changes a field, as long as a box shows all
    // of it (longer ones: the next test).
    const Text whole_field(cut_to_bytes(long_field, edit_box_shown_limit));
    layer().assign_property({main_id, "page"}, Property::edit_text, whole_field);
    EXPECT_TRUE(same_text(driver().shown_text({main_id, "page"}), whole_field));
    // Typing one character and erasing it again must give back exactly the text the program wrote.
    ASSERT_TRUE(driver().type({main_id, "page"}, "x"));
    EXPECT_TRUE(same_text(edit_text("page"), whole_field + "x"));
    ASSERT_TRUE(driver().erase({main_id, "page"}, 1));
    EXPECT_TRUE(same_text(edit_text("page"), whole_field)) << "typed away again";
}

// A text longer than a box shows (a page field of megabytes) is kept whole,
// and the box shows its first part. Nothing the user cannot see may be cut,
// so the box takes no edit but one that replaces everything it shows; the
// text is the user's from then on, as in any box.
TEST_P(WindowLayerConformance, ABoxShowingPartOfALongTextTakesOnlyAnEditThatReplacesIt) {
    // Two-byte characters from the byte before the limit on: the limit falls
    // inside the first.
    Text long_text(edit_box_shown_limit - 1, '7');
    // The text starts with edit_box_shown_limit - 1 single bytes, so its first two-byte character
    // takes the last shown byte and the first byte beyond; adding records then makes it three
    // times the limit.
    while (long_text.size() < 3 * edit_box_shown_limit) {
        long_text += "\xb9\xc9\xc6\xb1"
                     "600000|";
    }
    const Text shown(cut_to_bytes(long_text, edit_box_shown_limit));
    // Cutting at the limit would keep only the character's first byte, so the shown part stops one
    // byte earlier, at limit - 1.
    ASSERT_EQ(shown.size(), edit_box_shown_limit - 1) << "no half character is shown";
    const struct {
        const char* name;
        const char* box;
        const char* replacement;
        Text replaced;     // what the box holds after the replacement
        Text after_typing; // and once "5" is typed after it and the box left
    } rows[] = {
        {"a free box", "page", "2", "2", "25"},
        {"a cost box, whose normal form is not applied to what is not the user's", "cost", "12.50",
         "12.50", "12.505"},
        {"a code box takes its rule's characters, to its limit", "code", "6a00036", "600036",
         "600036"},
        {"Backspace empties the box", "shares", "", "", "5"},
        {"a replacement the box refuses leaves it as it was", "code", "abc", long_text, long_text},
    };
    open_main();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ControlRef box{main_id, row.box};
        // Every row starts from the long text, written by the program.
        layer().assign_property(box, Property::edit_text, long_text);
        driver().settle();
        EXPECT_TRUE(same_text(driver().shown_text(box), shown));
        EXPECT_TRUE(same_text(edit_text(row.box), long_text));

        // Typing, pasting and erasing at the end of a partly shown text would change what the user
        // cannot see, so each must leave the text whole.
        ASSERT_TRUE(driver().type(box, "5"));
        ASSERT_TRUE(driver().paste(box, "5"));
        ASSERT_TRUE(driver().erase(box, 2));
        driver().leave(box);
        EXPECT_TRUE(same_text(edit_text(row.box), long_text))
            << "typing, pasting and erasing change nothing";
        EXPECT_TRUE(same_text(driver().shown_text(box), shown));

        // Only an edit replacing all that is shown is taken. A code box filters "6a00036" to
        // "600036"; an all-refused "abc" leaves the long text, and the "5" typed next changes
        // nothing either.
        ASSERT_TRUE(driver().replace(box, row.replacement));
        EXPECT_TRUE(same_text(edit_text(row.box), row.replaced));
        ASSERT_TRUE(driver().type(box, "5"));
        driver().leave(box);
        EXPECT_TRUE(same_text(edit_text(row.box), row.after_typing));
    }
    EXPECT_THAT(log_, IsEmpty());
}

// --- Time ---

TEST_P(WindowLayerConformance, TicksThatFallDueDuringABusyHandlerComeOnce) {
    // Ticks after the first are stored with their times; slow_done holds the time the slow first
    // tick returned.
    std::vector<std::int64_t> ticks;
    std::optional<std::int64_t> slow_done;
    add_timer(main_, "clock", 100, [&] {
        if (!slow_done) {
            // The first tick keeps the thread for 450 ms, during which about four further ticks of
            // the 100 ms timer fall due.
            driver().block(450); // a slow request
            slow_done = driver().now();
            return;
        }
        ticks.push_back(driver().now());
    });
    open_main();

    // Waits for the slow tick to end, then settles and lets 150 ms pass so the missed and the
    // regular ticks can arrive.
    ASSERT_TRUE(idle_until([&] { return slow_done.has_value(); }));
    driver().settle();
    driver().idle(150);

    ASSERT_FALSE(ticks.empty()) << "the missed ticks come, merged";
    // Ticks within 50 ms of the slow tick's end are counted; the missed ticks must come as one
    // tick at most, not as a burst to catch up.
    const auto right_after = std::count_if(ticks.begin(), ticks.end(),
                                           [&](std::int64_t at) { return at < *slow_done + 50; });
    EXPECT_LE(right_after, 1) << "never several ticks in a row to catch up";
}

TEST_P(WindowLayerConformance, InputWaitingBehindABusyHandlerComesBeforeTheDueTicks) {
    bool slow = true;
    // Only its first tick does anything: it blocks the thread for 500 ms and then places the
    // user's click in the input queue.
    add_timer(main_, "slow", 100, [&] {
        if (!slow) {
            return;
        }
        slow = false;
        // The user clicks near the end of a slow request; meanwhile both
        // timers have fallen due.
        driver().block(500);
        driver().queue_click({main_id, "save"});
        log_.push_back("slow done");
    });
    // As on the main window, many timers fall due together.
    for (const char* other : {"other1", "other2", "other3", "other4", "other5", "other6"}) {
        // Six more 100 ms timers, all of which have fallen due once the slow tick returns.
        add_timer(main_, other, 100, note("tick other"));
    }
    open_main();

    // Waits until the queued click has been handled.
    ASSERT_TRUE(idle_until([&] { return std::count(log_.begin(), log_.end(), "save clicked"); }));

    const auto done = std::find(log_.begin(), log_.end(), "slow done");
    ASSERT_NE(done, log_.end());
    ASSERT_NE(done + 1, log_.end());
    // The queued click must be the very first event after the slow tick, ahead of every due tick.
    EXPECT_EQ(*(done + 1), "save clicked") << ::testing::PrintToString(log_);
}

TEST_P(WindowLayerConformance, TimersFireBehindAnOpenMessageBox) {
    add_timer(main_, "clock", 100, note("tick"));
    find(main_, "save").on_clicked = [this] {
        log_.push_back("box opened");
        // The handler waits for the box's answer; the log lines before and after mark the stretch
        // during which the box was open.
        const MessageAnswer answer = layer().show_message(
            "\xb1\xa3\xb4\xe6\xb3\xc9\xb9\xa6\xa3\xa1", message_ok, "\xcc\xe1\xca\xbe\xa3\xa1");
        log_.push_back("box returned " + std::to_string(static_cast<int>(answer)));
    };
    open_main();
    // The box is answered only after it has been open for 450 ms, long enough for more than four
    // ticks of the 100 ms timer.
    driver().answer_next_message(BoxResponse::press(MessageAnswer::ok), 450);

    ASSERT_TRUE(driver().click({main_id, "save"}));
    driver().settle();

    const auto opened = std::find(log_.begin(), log_.end(), "box opened");
    const auto returned = std::find(log_.begin(), log_.end(), "box returned 0");
    ASSERT_NE(returned, log_.end());
    // At least two ticks must be logged between the box opening and its answer coming back.
    EXPECT_GE(std::count(opened, returned, "tick"), 2) << "ticks ran behind the box";
    const std::optional<ShownMessage> box = driver().last_message();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "\xb1\xa3\xb4\xe6\xb3\xc9\xb9\xa6\xa3\xa1");
    EXPECT_EQ(box->caption, "\xcc\xe1\xca\xbe\xa3\xa1");
    // A box with only OK shows one button, whose caption is the expected Chinese one.
    EXPECT_THAT(box->buttons, ElementsAre(ok_gbk));
}

// --- Message boxes ---

TEST_P(WindowLayerConformance, MessageBoxesShowChineseButtonsAndAnswerKeysAsWindowsDoes) {
    using enum MessageAnswer;
    // Key presses are given as pairs; Enter and Esc carry no character.
    const auto key = [](char letter) { return std::pair{BoxKey::letter, letter}; };
    const std::pair enter{BoxKey::enter, '\0'};
    const std::pair escape{BoxKey::escape, '\0'};
    const struct {
        const char* name;
        MessageFlags flags;
        BoxResponse response;
        MessageAnswer answer;
        std::vector<Text> buttons;
    } rows[] = {
        {"Yes", message_yes_no, BoxResponse::press(yes), yes, {yes_gbk, no_gbk}},
        {"No", message_yes_no, BoxResponse::press(no), no, {yes_gbk, no_gbk}},
        {"OK", message_ok, BoxResponse::press(ok), ok, {ok_gbk}},
        {"N chooses No", message_yes_no, BoxResponse::keys_of({key('N')}), no, {yes_gbk, no_gbk}},
        {"Y chooses Yes", message_yes_no, BoxResponse::keys_of({key('Y')}), yes, {yes_gbk, no_gbk}},
        {"Enter chooses the first button",
         message_yes_no,
         BoxResponse::keys_of({enter}),
         yes,
         {yes_gbk, no_gbk}},
        {"Enter chooses the second button when it is the default",
         message_yes_no | message_default_button2,
         BoxResponse::keys_of({enter}),
         no,
         {yes_gbk, no_gbk}},
        {"Esc does nothing without a Cancel button",
         message_yes_no,
         BoxResponse::keys_of({escape, key('N')}),
         no,
         {yes_gbk, no_gbk}},
        {"Esc answers OK on a box of OK alone",
         message_ok,
         BoxResponse::keys_of({escape}),
         ok,
         {ok_gbk}},
        {"Esc answers Cancel",
         message_ok_cancel,
         BoxResponse::keys_of({escape}),
         cancel,
         {ok_gbk, cancel_gbk}},
    };
    open_main();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row sets its response before the box is shown, since show_message waits until the
        // box is answered.
        driver().answer_next_message(row.response, 0);
        // The answer must match the row, whether it came from a button or from keys.
        EXPECT_EQ(layer().show_message("\xca\xc7\xb7\xf1?", row.flags, "Zorvane"), row.answer);
        const std::optional<ShownMessage> box = driver().last_message();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->buttons, row.buttons);
        EXPECT_EQ(box->text, "\xca\xc7\xb7\xf1?");
        EXPECT_EQ(box->caption, "Zorvane");
    }
}

// --- Pop-up menus and the tray ---

TEST_P(WindowLayerConformance, PopUpMenusOpenWhereTheirModeSaysAndTheChoiceFollowsThem) {
    // A right click on the window opens the "tray" menu in window mode; a tray context-menu event
    // opens it in tray mode.
    main_.on_right_button = [this] {
        layer().show_context_menu(main_id, "tray", MenuMode::window);
        log_.push_back("menu returned");
    };
    main_.on_tray_event = [this](TrayEvent code) {
        if (code == TrayEvent::context_menu) {
            layer().show_context_menu(main_id, "tray", MenuMode::tray);
            log_.push_back("menu returned");
        }
    };
    open_main();
    layer().update_tray_icon(main_id, assets::program_icon(), "Zorvane");
    // The pointer is placed first, since both menu modes open at a position relative to it.
    driver().set_cursor(500, 400);

    driver().choose_next_menu(Text("quit"), 0);
    ASSERT_TRUE(driver().right_button({main_id, {}}));
    driver().settle();
    // The menu call returns first and the chosen item's handler runs after it.
    EXPECT_THAT(log_, ElementsAre("menu returned", "quit selected"));
    std::optional<ShownMenu> menu = driver().last_menu();
    ASSERT_TRUE(menu);
    EXPECT_THAT(menu->items, ElementsAre("open", "quit"));
    // In window mode the menu's top-left corner is 3 pixels right of and below the pointer: 500 +
    // 3 = 503 and 400 + 3 = 403.
    EXPECT_EQ(menu->left, 503) << "its top-left corner beside the pointer";
    EXPECT_EQ(menu->top, 403);

    log_.clear();
    driver().set_cursor(500, 400);
    driver().choose_next_menu(Text("open"), 0);
    driver().tray(main_id, TrayAction::right_click);
    driver().settle();
    EXPECT_THAT(log_, ElementsAre("menu returned", "open selected"));
    menu = driver().last_menu();
    ASSERT_TRUE(menu);
    // In tray mode the menu opens up and to the left: its right edge is at 500 - 5 = 495 and its
    // top at 400 - 5 = 395.
    EXPECT_EQ(menu->right, 495) << "its right edge left of the pointer";
    EXPECT_EQ(menu->top, 395);

    log_.clear();
    // No caption: the menu is dismissed, the call returns and no item handler runs.
    driver().choose_next_menu(std::nullopt, 0);
    ASSERT_TRUE(driver().right_button({main_id, {}}));
    driver().settle();
    EXPECT_THAT(log_, ElementsAre("menu returned")) << "dismissed";
}

TEST_P(WindowLayerConformance, TheTrayIconIsOnePerWindowWithItsCodesAndAShortTip) {
    open_main();
    const core::ByteBuffer icon = assets::program_icon();
    layer().update_tray_icon(main_id, icon, "Zorvane");
    EXPECT_EQ(driver().tray_tip(main_id), Text("Zorvane"));
    // A 70-byte tip is cut to tray_tip_limit bytes.
    layer().update_tray_icon(main_id, icon, Text(70, 'x'));
    EXPECT_EQ(driver().tray_tip(main_id), Text(tray_tip_limit, 'x'));
    // The 30 equal lead bytes pair up into whole two-byte characters, as does the pair after them,
    // so the cut falls in the run of 'y' and the tip keeps the full limit.
    layer().update_tray_icon(main_id, icon, Text(30, '\xb9') + "\xb9\xc9" + Text(40, 'y'));
    EXPECT_EQ(driver().tray_tip(main_id)->size(), tray_tip_limit);
    // A two-byte character across the limit goes whole: half of it would show
    // as a stray sign.
    layer().update_tray_icon(main_id, icon, Text(61, 'x') + "\xb9\xc9");
    // The pair that straddles the limit is dropped whole, leaving only the 61 'x'.
    EXPECT_EQ(driver().tray_tip(main_id), Text(61, 'x'));

    set_shown(0); // the icon speaks to a hidden window too
    driver().tray(main_id, TrayAction::click);
    driver().settle();
    driver().tray(main_id, TrayAction::double_click);
    driver().settle();
    driver().tray(main_id, TrayAction::right_click);
    driver().settle();
    // Three actions give five events: the double and the right click are each preceded by the code
    // a single click gives.
    EXPECT_THAT(log_, ElementsAre("tray 1", "tray 1", "tray 2", "tray 1", "tray 3"));

    // An empty icon and tip remove the icon, so the driver finds no tip.
    layer().update_tray_icon(main_id, {}, {});
    EXPECT_EQ(driver().tray_tip(main_id), std::nullopt);
}

// --- Labels ---

// A label stands over the free space to its right, up to two pixels before
// the next control; a text still too wide is drawn smaller, never cut.
TEST_P(WindowLayerConformance, LabelsTakeTheFreeSpaceToTheirRightAndDrawTooWideTextsSmaller) {
    // A 35-pixel label whose text fits, followed by an edit box 50 pixels to its right.
    ControlDefinition price = control(ControlKind::label, "price", 20, 150);
    price.width = 35;
    price.height = 16;
    price.text = "1.5";
    main_.controls.push_back(price);
    main_.controls.push_back(control(ControlKind::edit_box, "next", 70, 150));
    open_main();
    const ControlRef label{main_id, "price"};

    const std::optional<ShownLabel> fitting = driver().shown_label(label);
    ASSERT_TRUE(fitting.has_value());
    // The label stretches to two pixels before the next control: the edit box's left 70, minus 2,
    // minus the label's own left 20, gives a width of 48.
    EXPECT_EQ(fitting->rect, (DriverRect{20, 150, 70 - 2 - 20, 16}));
    EXPECT_LE(fitting->text_width, fitting->rect.width);

    layer().assign_property(label, Property::label_text, Text("-9999999.99"));
    driver().settle();
    const std::optional<ShownLabel> too_wide = driver().shown_label(label);
    ASSERT_TRUE(too_wide.has_value());
    EXPECT_EQ(too_wide->rect, fitting->rect);
    EXPECT_EQ(driver().shown_text(label), "-9999999.99");
    EXPECT_LE(too_wide->text_width, too_wide->rect.width);
    // The smaller text must fill more than half of the label's width, so it is not shrunk further
    // than needed.
    EXPECT_GT(too_wide->text_width, too_wide->rect.width / 2) << "no smaller than it must be";
    EXPECT_LT(too_wide->text_height, fitting->text_height);

    // A text that fits again is drawn at the font's own height again.
    layer().assign_property(label, Property::label_text, Text("1.5"));
    driver().settle();
    EXPECT_EQ(driver().shown_label(label)->text_height, fitting->text_height);
}

// --- Events from elsewhere ---

TEST_P(WindowLayerConformance, EventsPostedFromAnotherThreadRunOnTheGuiThreadOneAtATime) {
    // The GUI thread is the one running the test, since handlers run on it.
    const std::thread::id gui = std::this_thread::get_id();
    std::thread::id ran_on;
    find(main_, "save").on_clicked = [this, &ran_on] {
        log_.push_back("save begins");
        // The poster thread is joined before the handler blocks, so the event is queued while the
        // handler still runs.
        std::thread poster([this, &ran_on] {
            layer().post_event([this, &ran_on] {
                ran_on = std::this_thread::get_id();
                log_.push_back("posted");
            });
        });
        poster.join();
        driver().block(100);
        log_.push_back("save ends");
    };
    open_main();
    ASSERT_TRUE(driver().click({main_id, "save"}));
    EXPECT_TRUE(idle_until([this] { return log_.size() >= 3; }));
    // The posted event must wait until the handler has returned and must not run inside it.
    EXPECT_THAT(log_, ElementsAre("save begins", "save ends", "posted"));
    EXPECT_EQ(ran_on, gui);
}

TEST_P(WindowLayerConformance, EventsPostedFromAnotherThreadRunBehindAnOpenMessageBox) {
    find(main_, "save").on_clicked = [this] {
        // Posted and joined before the box opens; the box is answered only after 300 ms, so the
        // event has to run while the box is still open.
        std::thread([this] { layer().post_event(note("posted")); }).join();
        layer().show_message("box", message_ok, "caption");
        log_.push_back("box closed");
    };
    open_main();
    driver().answer_next_message(BoxResponse::press(MessageAnswer::ok), 300);
    ASSERT_TRUE(driver().click({main_id, "save"}));
    EXPECT_TRUE(idle_until([this] { return log_.size() >= 2; }));
    EXPECT_THAT(log_, ElementsAre("posted", "box closed"));
}

// --- The end ---

// When the session ends, every open window's handler runs (each says so on
// standard error, the second one that both did), and the program ends with
// exit code 0 without destroying a window.
TEST_P(WindowLayerConformance, TheSessionsEndRunsEveryOpenWindowsHandlerAndEndsWithZero) {
    // The threadsafe style starts the death-test child as a new run of the test binary rather than
    // a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 9 would show that a window was destroyed, which ending the session must not do.
    main_.on_will_be_destroyed = [] { std::_Exit(9); };
    floating_.on_will_be_destroyed = [] { std::_Exit(9); };
    // Both handlers share one counter through the shared_ptr; the second handler to run prints the
    // line the test looks for.
    auto saved = std::make_shared<int>(0);
    for (WindowDefinition* window : {&main_, &floating_}) {
        window->on_session_ending = [saved] {
            if (++*saved == 2) {
                std::fputs("both windows saved\n", stderr);
            }
        };
    }
    // In the child the driver ends the session and then idles up to 200 × 25 ms; code 7 shows the
    // session never ended.
    EXPECT_EXIT(
        {
            open_main();
            layer().open_window(float_id);
            driver().settle();
            driver().end_session();
            for (int i = 0; i < 200; ++i) {
                driver().idle(25);
                // Lets a layer that only records the end finish the child with the program's exit
                // code.
                driver().exit_if_ended();
            }
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(0), "both windows saved");
}

// A message box open when the session ends does not hold the end up: it
// comes behind the box, and the box's answer never returns.
TEST_P(WindowLayerConformance, TheSessionsEndComesBehindAnOpenMessageBox) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Only the main window is open here, so its message on standard error shows that its handler
    // ran.
    main_.on_session_ending = [] { std::fputs("main saved\n", stderr); };
    find(main_, "save").on_clicked = [this] {
        driver().end_session();
        // The box would be answered after 10000 ms; exit code 5 would show that show_message
        // returned instead of the session ending first.
        layer().show_message("box", message_yes_no, "caption");
        std::_Exit(5);
    };
    EXPECT_EXIT(
        {
            open_main();
            driver().answer_next_message(BoxResponse::press(MessageAnswer::yes), 10000);
            driver().click({main_id, "save"});
            driver().exit_if_ended();
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(0), "main saved");
}

TEST_P(WindowLayerConformance, EndProgramEndsAtOnceWithItsCodeAndDestroysNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    main_.on_will_be_destroyed = [] { std::_Exit(9); };
    floating_.on_will_be_destroyed = [] { std::_Exit(9); };
    find(main_, "save").on_clicked = [this] {
        // Ends at once with code 3; the test expects no window to be destroyed (9), no return (8)
        // and no fall-through (7).
        layer().end_program(3);
        std::_Exit(8); // never reached
    };
    EXPECT_EXIT(
        {
            open_main();
            layer().open_window(float_id);
            ASSERT_TRUE(driver().click({main_id, "save"}));
            driver().exit_if_ended();
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(3), "");
}

// One instantiation with the layer this build provides; the test names take the layer's own name
// as their suffix.
INSTANTIATE_TEST_SUITE_P(Layer, WindowLayerConformance, ::testing::Values(layer_under_test()),
                         [](const ::testing::TestParamInfo<LayerUnderTest>& layer) {
                             return std::string(layer.param.name);
                         });

} // namespace
} // namespace zorvane::ui
