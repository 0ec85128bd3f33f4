// The start-up from the command line, and the demo run whole: the real local
// quote service as a child, real page files in a throwaway folder, the
// program's windows on the simulated screen.

#include "app/command_line.h"
#include "app/demo.h"
#include "app/program.h"
#include "app/start_up.h"
#include "core/encoding.h"
#include "floating/floating_window.h"
#include "http/http_request.h"
#include "http/platform_client.h"
#include "main_window/controls.h"
#include "quotes/quote_exchange.h"
#include "support/temporary_program_directory.h"
#include "tools/quote_service/quote_service_process.h"
#include "ui/simulated/simulated_window_layer.h"
#include "ui/window_codes.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace zorvane::app {
namespace {

namespace fs = std::filesystem;

// Only exact spellings are accepted, and at most one of them: another case, a single dash, a value
// after "=", an empty argument, two options, or the same option twice all give StartMode::wrong.
TEST(CommandLine, UnderstandsOneOptionAndRefusesEverythingElse) {
    struct Row {
        std::vector<std::string_view> arguments;
        StartMode mode;
    };
    const Row rows[] = {
        {{}, StartMode::windows},
        {{"--demo"}, StartMode::demo},
        {{"--version"}, StartMode::version},
        {{"--help"}, StartMode::help},
        {{"-h"}, StartMode::wrong},
        {{"--Demo"}, StartMode::wrong},
        {{"demo"}, StartMode::wrong},
        {{"--demo=1"}, StartMode::wrong},
        {{""}, StartMode::wrong},
        {{"--version", "--help"}, StartMode::wrong},
        {{"--demo", "--demo"}, StartMode::wrong},
    };
    for (const Row& row : rows) {
        // An empty argument list is traced as "(none)".
        SCOPED_TRACE(row.arguments.empty() ? "(none)" : std::string(row.arguments.front()));
        EXPECT_EQ(read_command_line(row.arguments), row.mode);
    }
}

// Only the program's own start opens windows; the answers and the refusals
// come without a screen, with their exit codes.
TEST(CommandLine, AnswersWithoutOpeningWindows) {
    struct Row {
        std::vector<const char*> arguments;
        int exit_code;
    };
    // Unlike read_command_line, start_up gets the whole argv with the program name first. An
    // answer exits with 0, and a refusal, whether of an unknown option or of two options, exits
    // with 2.
    const Row rows[] = {
        {{"zorvane", "--version"}, 0},
        {{"zorvane", "--help"}, 0},
        {{"zorvane", "--verbose"}, 2},
        {{"zorvane", "--help", "--version"}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments[1]);
        bool windows = false;
        // The lambda is the windowed run that start_up would call; it only marks windows, so any
        // call shows up in the check below.
        const int code =
            start_up(static_cast<int>(row.arguments.size()), row.arguments.data(),
                     [&windows](core::FileSystem&, const core::Text&, PageFolderClaim*) {
                         windows = true;
                         return 0;
                     });
        EXPECT_EQ(code, row.exit_code);
        EXPECT_FALSE(windows);
    }
    EXPECT_EQ(version_text(), "Zorvane 2.0.0\n");
    const std::string usage = usage_text();
    // The usage text must name each option, the ZORVANE_QUOTE_HOST variable and the program.
    for (const char* part : {"--demo", "--version", "--help", "ZORVANE_QUOTE_HOST", "Zorvane"}) {
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    }
}

TEST(Demo, WithoutTheQuoteServiceStopsWithExitCodeTwo) {
    bool windows = false;
    // With no path that starts a service, run_demo returns 2 before it ever calls the window
    // callback.
    const int code = run_demo({"/nonexistent/zorvane-quote-service", "/nonexistent/lib"},
                              [&windows](core::FileSystem&, const core::Text&, PageFolderClaim*) {
                                  windows = true;
                                  return 0;
                              });
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(windows);
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const ui::ControlRef floating_name{floating::window_id, "股票名"};

// Joins stem and slot number into a main window control name, e.g. "现价" and 3 give "现价3".
ui::ControlRef slot_control(const char* stem, int slot) {
    return {main_window::window_id, stem + std::to_string(slot)};
}

// What the program shows two seconds after the demo's start, and what it
// leaves behind after No on the closing question.
TEST(Demo, ShowsPageOneWithQuotesAndProfitsWithinTwoSecondsAndLeavesNothingBehind) {
    // Everything is recorded inside the callback, because the demo folder and the service are gone
    // once run_demo returns. claimed starts true, so the check that it is false also fails if the
    // callback never runs.
    struct Seen {
        core::Text directory;
        std::string host;
        std::string page_1;
        bool page_2 = false;
        std::vector<std::string> names, prices, profits;
        std::vector<std::int64_t> profit_colours;
        std::string floating_name;
        bool claimed = true;
    } seen;
    // The client lives outside the callback so that it can still be used after run_demo, to show
    // that the service has gone.
    const auto owned_client = http::make_platform_client();
    http::InternetClient& client = *owned_client;
    // The first path does not exist, yet the demo still runs here with the built service from the
    // second path.
    const int code = run_demo(
        {"/nonexistent/zorvane-quote-service", ZORVANE_QUOTE_SERVICE_PATH},
        [&](core::FileSystem& files, const core::Text& host, PageFolderClaim* claim) {
            seen.claimed = claim != nullptr;
            seen.directory = files.program_directory();
            seen.host = host;
            // The program directory comes as GBK-coded text and is turned into UTF-8 before it
            // becomes a std::filesystem path.
            const fs::path pages = fs::path(core::gbk_to_utf8(seen.directory)) /
                                   fs::path(std::u8string(u8"Zorvane配置文件"));
            seen.page_2 = fs::is_regular_file(pages / "2.ini");
            const quotes::QuoteService quotes(client, host);
            ui::SimulatedWindowLayer layer;
            Program program(layer, files, quotes);
            // At 2000 ms of simulated time all eight slots, the floating name and page 1 are read,
            // then the main window is closed, which ends program.run().
            layer.at(2000, [&] {
                for (int slot = 1; slot <= 8; ++slot) {
                    seen.names.push_back(ui::text_property(layer, slot_control("股票", slot),
                                                           ui::Property::label_text));
                    seen.prices.push_back(ui::text_property(layer, slot_control("现价", slot),
                                                            ui::Property::label_text));
                    seen.profits.push_back(ui::text_property(layer, slot_control("收益", slot),
                                                             ui::Property::label_text));
                    seen.profit_colours.push_back(ui::number_property(
                        layer, slot_control("收益", slot), ui::Property::label_colour));
                }
                seen.floating_name =
                    ui::text_property(layer, floating_name, ui::Property::label_text);
                seen.page_1 = read_file(pages / "1.ini");
                // The answer is set before the close so that the closing question finds it
                // waiting.
                layer.answer_next_message(ui::MessageAnswer::no);
                layer.close(main_window::window_id);
            });
            return program.run();
        });

    EXPECT_EQ(code, 0);
    EXPECT_FALSE(seen.claimed) << "the demo's throwaway folder is its own, unclaimed";
    const fs::path folder(core::gbk_to_utf8(seen.directory));
    fs::path temporary = fs::temp_directory_path();
    if (!temporary.has_filename()) {
        temporary = temporary.parent_path(); // Windows gives it with a trailing "\"
    }
    EXPECT_EQ(folder.parent_path(), temporary);
    EXPECT_EQ(folder.filename().string().rfind("zorvane-demo-", 0), 0U);
    EXPECT_TRUE(seen.page_2);
    // Page 1 is 24 fields: eight codes, then eight share counts, then eight costs, in slot order.
    EXPECT_EQ(seen.page_1,
              test::page_file_bytes({"600519", "600036", "601318", "600000", "000858", "000002",
                                     "000001", "300750", "100",    "1000",   "500",    "3000",
                                     "300",    "2000",   "4000",   "200",    "1450",   "39.8",
                                     "55.3",   "8.6",    "118",    "12.4",   "9.95",   "221"}));
    EXPECT_EQ(seen.names, (std::vector<std::string>{"贵州茅台", "招商银行", "中国平安", "浦发银行",
                                                    "五 粮 液", "万科Ａ", "平安银行", "宁德时代"}));
    EXPECT_EQ(seen.floating_name, "贵州茅台");
    // The expected colours follow each holding's cost against the service's price: red where the
    // profit is not negative, green where it is.
    constexpr std::int64_t red = 255;
    constexpr std::int64_t green = 0x8000;
    EXPECT_EQ(seen.profit_colours,
              (std::vector<std::int64_t>{red, green, green, red, red, green, red, green}));
    for (std::size_t slot = 0; slot < seen.prices.size(); ++slot) {
        SCOPED_TRACE(slot + 1);
        // A slot whose quote never arrived would fail here, with no price and no profit.
        EXPECT_GT(core::parse_number(seen.prices[slot]), 0.0F);
        EXPECT_NE(core::parse_number(seen.profits[slot]), 0.0F);
    }

    // The throwaway folder is gone, and so is the service.
    EXPECT_FALSE(fs::exists(folder));
    // With the service gone, a request to its host comes back with an empty body.
    EXPECT_TRUE(http::http_request(client, "http://" + seen.host + "/list=s_sh600000").empty());
}

// Every holding of the demo's pages is one the local quote service lists, so
// no slot of the demo stays without a name.
TEST(Demo, HoldsOnlyStocksTheLocalQuoteServiceLists) {
    // A service process of the test's own, separate from any started by run_demo.
    const tools::QuoteServiceProcess service;
    const auto owned_client = http::make_platform_client();
    http::InternetClient& client = *owned_client;
    const quotes::QuoteService quotes(client, service.host());
    // Two demo pages: the first fills all eight slots, the second holds at least three.
    ASSERT_EQ(demo_pages().size(), 2U);
    EXPECT_EQ(demo_pages()[0].size(), 8U);
    EXPECT_GE(demo_pages()[1].size(), 3U);
    for (const std::vector<DemoHolding>& page : demo_pages()) {
        for (const DemoHolding& holding : page) {
            SCOPED_TRACE(holding.code);
            const core::Text symbol = quotes::market_prefix(holding.code) + holding.code;
            // Asked up to three times: wine's WinInet on a loaded machine now and
            // then gives up on connecting, which says nothing of the listing.
            std::size_t fields = 0;
            // Stops at the first answer that has fields, after three tries at most.
            for (int attempt = 0; attempt < 3 && fields == 0; ++attempt) {
                fields = quotes.fetch_quote_fields(quotes.quote_url(symbol)).size();
            }
            // A listed code answers with six fields; an unlisted one gives none.
            EXPECT_EQ(fields, 6U);
            // Positive shares and costs give every demo slot a profit computed from real figures.
            EXPECT_GT(core::parse_number(holding.shares), 0.0F);
            EXPECT_GT(core::parse_number(holding.cost), 0.0F);
        }
    }
}

} // namespace
} // namespace zorvane::app
