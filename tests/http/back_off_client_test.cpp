// The back-off after time-outs: on its own against the recording client, and
// in the whole program on the simulated screen against a service that never
// answers, on the screen's manual clock.

#include "app/program.h"
#include "core/local_file_system.h"
#include "http/back_off_client.h"
#include "http/http_request.h"
#include "main_window/controls.h"
#include "quotes/quote_exchange.h"
#include "support/recording_internet_client.h"
#include "support/scripted_quote_client.h"
#include "support/temporary_program_directory.h"
#include "ui/simulated/simulated_window_layer.h"

#include <string>

#include <gtest/gtest.h>

namespace zorvane::http {
namespace {

using test::RecordingInternetClient;

constexpr std::int64_t interval = 20'000;

class BackOff : public testing::Test {
protected:
    // One GET through the back-off; true when it reached the client behind.
    bool reaches_client(std::string_view url) {
        const std::size_t before = client_.sends.size();
        http_request(backing_off_, url);
        return client_.sends.size() > before;
    }
    void wait(std::int64_t ms) { clock_.elapse(ms); }

    RecordingInternetClient client_;
    ui::SimulatedWindowLayer clock_;
    BackOffClient backing_off_{client_, clock_, interval};
};

TEST_F(BackOff, TimeOutHoldsOffItsHostForTheInterval) {
    client_.send_fails = true;
    client_.failure_error = error_timeout;
    ASSERT_TRUE(reaches_client("http://dead.test/a"));

    EXPECT_FALSE(reaches_client("http://dead.test/b"));
    EXPECT_EQ(backing_off_.last_error(), 0U) << "the routine's closing calls succeeded";
    const std::size_t connects = client_.connects.size();
    EXPECT_EQ(backing_off_.connect(backing_off_.open("a", AccessType::direct, ""), "dead.test", 80),
              null_handle);
    EXPECT_EQ(backing_off_.last_error(), error_timeout) << "refused for the earlier time-out";
    EXPECT_EQ(client_.connects.size(), connects) << "the refusal comes before the client";

    wait(interval - 1);
    EXPECT_FALSE(reaches_client("http://dead.test/c"));
    wait(1);
    EXPECT_TRUE(reaches_client("http://dead.test/d")) << "the first request after it tries";
    EXPECT_FALSE(reaches_client("http://dead.test/e")) << "and times out again: a new interval";
}

TEST_F(BackOff, OtherHostsAndPortsAreNotHeldOff) {
    client_.send_fails = true;
    client_.failure_error = error_timeout;
    ASSERT_TRUE(reaches_client("http://dead.test/"));

    client_.send_fails = false;
    EXPECT_TRUE(reaches_client("http://alive.test/"));
    EXPECT_TRUE(reaches_client("http://dead.test:8080/"));
    EXPECT_FALSE(reaches_client("http://dead.test:80/"));
}

TEST_F(BackOff, SuccessEndsTheBackOffAtOnce) {
    client_.send_fails = true;
    client_.failure_error = error_timeout;
    ASSERT_TRUE(reaches_client("http://slow.test/"));
    wait(interval);
    client_.send_fails = false;
    client_.body = core::text_to_bytes("back");

    ASSERT_TRUE(reaches_client("http://slow.test/"));
    EXPECT_TRUE(reaches_client("http://slow.test/")) << "no interval after a success";
    EXPECT_TRUE(reaches_client("http://slow.test/"));
}

TEST_F(BackOff, QuickFailuresChangeNothing) {
    const std::uint32_t quick[] = {error_cannot_connect, 12007, 12030, 12031, 12152, 12156};
    for (const std::uint32_t reason : quick) {
        SCOPED_TRACE(reason);
        client_.send_fails = true;
        client_.failure_error = reason;
        ASSERT_TRUE(reaches_client("http://refusing.test/"));
        EXPECT_TRUE(reaches_client("http://refusing.test/"));
        EXPECT_EQ(client_.sends.back().request, client_.request_handle);
    }
}

TEST_F(BackOff, RefusedRequestGivesAnEmptyBodyAndLeavesTheOutputsAlone) {
    client_.send_fails = true;
    client_.failure_error = error_timeout;
    http_request(backing_off_, "http://dead.test/");
    client_.send_fails = false;
    client_.body = core::text_to_bytes("would be read");
    client_.head = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\n\r\n";
    Text head = "kept";
    Text cookies = "kept too";

    EXPECT_TRUE(http_request(backing_off_, "http://dead.test/",
                             {.returned_cookies = &cookies, .returned_headers = &head})
                    .empty());
    EXPECT_EQ(head, "kept");
    EXPECT_EQ(cookies, "kept too");
    EXPECT_EQ(client_.closed.back(), client_.internet_handle) << "the internet handle is closed";
}

} // namespace
} // namespace zorvane::http

namespace zorvane::app {
namespace {

const ui::ControlRef slot_1_name{main_window::window_id, "股票1"};
const ui::ControlRef slot_1_code{main_window::window_id, "代码1"};

// The program with its quotes through the back-off, against a quote service
// that a test can make fall silent: each request then takes the client's 5 s
// time-out on the screen's clock and fails as timed out.
class DeadService : public testing::Test {
protected:
    void SetUp() override {
        client_.answer_quote("sh600000", "A,10.00,0.10,1.00,5,6");
        program_.start();
        layer_.settle();
        ASSERT_TRUE(layer_.type_text(slot_1_code, "600000"));
    }
    void fall_silent() {
        client_.send_error = http::error_timeout;
        client_.while_sending = [this] { layer_.elapse(5000); };
    }
    void come_back() {
        client_.send_error = 0;
        client_.while_sending = nullptr;
    }
    std::size_t requests() const { return client_.requested_paths().size(); }
    std::string name_shown() const {
        return ui::text_property(layer_, slot_1_name, ui::Property::label_text);
    }

    test::TemporaryProgramDirectory folder_;
    core::LocalFileSystem files_{folder_.directory()};
    test::ScriptedQuoteClient client_;
    ui::SimulatedWindowLayer layer_{1920, 1080};
    http::BackOffClient backing_off_{client_, layer_};
    quotes::QuoteService quotes_{backing_off_, "quotes.test"};
    Program program_{layer_, files_, quotes_};
};

TEST_F(DeadService, OneTimedOutRequestPerIntervalAndTheLabelsKeepTheirText) {
    layer_.advance(1000);
    ASSERT_EQ(name_shown(), "A");
    fall_silent();
    client_.forget_requests();

    // The first tick's request runs into the time-out; every other refresh
    // then fails at once until the interval is over.
    layer_.advance(1000);
    EXPECT_EQ(requests(), 1U);
    const std::int64_t timed_out = layer_.now();
    layer_.advance(http::default_back_off_ms - (layer_.now() - timed_out) - 1);
    EXPECT_EQ(requests(), 1U);
    EXPECT_EQ(name_shown(), "A");
    layer_.advance(1000);
    EXPECT_EQ(requests(), 2U) << "one request tries again after the interval";

    // Without the back-off a silent service would take a request every 5 s.
    client_.forget_requests();
    layer_.advance(60'000);
    EXPECT_LE(requests(), 3U);
    EXPECT_EQ(name_shown(), "A");
}

TEST_F(DeadService, QuotesComeBackWithinAnIntervalOfTheService) {
    fall_silent();
    layer_.advance(1000);
    ASSERT_EQ(requests(), 1U);
    client_.answer_quote("sh600000", "B,11.00,0.10,1.00,5,6");
    come_back();
    client_.forget_requests();

    layer_.advance(http::default_back_off_ms + 1000);
    EXPECT_EQ(name_shown(), "B");
    // The success ended the back-off: the next second every refresher asks
    // again, eight slots and three indices.
    client_.forget_requests();
    layer_.advance(1000);
    EXPECT_EQ(requests(), 11U);
}

TEST_F(DeadService, RefusedConnectionsAreTriedEveryTime) {
    client_.send_error = http::error_cannot_connect;
    client_.forget_requests();

    layer_.advance(3000);

    EXPECT_EQ(requests(), 33U) << "eleven refreshers a second, none held off";
}

} // namespace
} // namespace zorvane::app
