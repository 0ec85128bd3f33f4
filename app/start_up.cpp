#include "app/start_up.h"

#include "app/command_line.h"
#include "app/console.h"
#include "app/demo.h"
#include "app/quote_service_child.h"
#include "core/local_file_system.h"
#include "core/program_folder.h"
#include "portfolio/page_files.h"
#include "quotes/quote_exchange.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zorvane::app {

namespace fs = std::filesystem;

namespace {

// The user's own pages: beside the program, or for an installed copy whose
// folder cannot be written, in the user's data folder. One copy at a time
// runs on them: a copy that runs already is asked for its main window, and
// this start ends there, before it opens a screen.
int run_with_own_pages(const RunWindows& run_windows) {
    const core::Text beside = core::LocalFileSystem::executable_directory();
    const core::LocalFileSystem portable(beside);
    core::LocalFileSystem files(core::choose_program_directory(
        beside, portfolio::page_folder_path(portable), core::per_user_folder()));
    PageFolderClaim claim(core::LocalFileSystem::native_path(portfolio::page_folder_path(files)));
    if (claim.handed_over()) {
        return 0;
    }
    return run_windows(files, quotes::quote_host_from_environment(), &claim);
}

} // namespace

int run_demo(const std::vector<fs::path>& service_places, const RunWindows& run_windows) {
    const auto service =
        std::find_if(service_places.begin(), service_places.end(), [](const fs::path& place) {
            std::error_code error;
            return fs::is_regular_file(place, error);
        });
    if (service == service_places.end()) {
        std::string places;
        for (const fs::path& place : service_places) {
            places += "  " + utf8_path(place) + "\n";
        }
        tell_user("zorvane: --demo needs the local quote service, " +
                      quote_service_file_name().string() + ", which is in none of these places:\n" +
                      places,
                  Channel::error);
        return 2;
    }
    std::optional<DemoFolder> folder;
    std::optional<QuoteServiceChild> child;
    try {
        folder.emplace();
        // The service removes the demo folder itself when it ends after us:
        // a program that ends at once, or is killed, cannot do that any more.
        child.emplace(*service, std::vector<std::string>{"--watch-stdin", "--clean-up",
                                                         utf8_path(folder->path())});
    } catch (const std::exception& error) {
        tell_user(std::string("zorvane: the demo cannot start: ") + error.what() + "\n",
                  Channel::error);
        return 1;
    }
    core::LocalFileSystem files(folder->program_directory());
    const int code = run_windows(files, child->host(), nullptr);
    child.reset(); // the service ends and takes the folder along
    return code;
}

int start_up(int argc, const char* const* argv, const RunWindows& run_windows) {
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    switch (read_command_line(arguments)) {
    case StartMode::windows:
        return run_with_own_pages(run_windows);
    case StartMode::demo:
        return run_demo(quote_service_places(core::LocalFileSystem::native_path(
                            core::LocalFileSystem::executable_directory())),
                        run_windows);
    case StartMode::version:
        tell_user(version_text(), Channel::output);
        return 0;
    case StartMode::help:
        tell_user(usage_text(), Channel::output);
        return 0;
    case StartMode::wrong:
        break;
    }
    const std::string what = arguments.size() == 1
                                 ? "unknown argument '" + std::string(arguments.front()) + "'"
                                 : "one option at most, not " + std::to_string(arguments.size());
    tell_user("zorvane: " + what + "\n\n" + usage_text(), Channel::error);
    return 2;
}

} // namespace zorvane::app
