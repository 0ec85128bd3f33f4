#pragma once

// The program's start-up from its command line: answers --version and --help,
// refuses what it does not understand, prepares the demo, and hands the
// program's windows the file system and the quote host they are to use.

#include "app/page_folder_claim.h"
#include "core/file_system.h"
#include "core/text.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace zorvane::app {

// Runs the program's windows on the file system and against the quote host
// given, and gives the program's exit code. claim is the page folder's claim
// held by this process, whose later starts ask for the main window; null for
// the demo, whose throwaway folder no other start can name.
using RunWindows = std::function<int(core::FileSystem& files, const core::Text& quote_host,
                                     PageFolderClaim* claim)>;

// Does what the command line asks and gives the exit code: 0 after the version
// or the usage, 2 after a wrong argument or when the demo's quote service is
// missing, 1 when the demo cannot be prepared; 0 when another copy runs on
// the same page folder, which is asked to show its main window instead;
// otherwise what run_windows gives. run_windows is called only when windows
// are wanted.
int start_up(int argc, const char* const* argv, const RunWindows& run_windows);

// The demo, with the first of the places that holds the local quote service:
// a throwaway program directory with the demo pages, the service started on a
// free loopback port, the windows run on both. The service and the folder go
// when the windows are done, and also when the program ends any other way.
// Gives 2 when no place holds the service, 1 when the demo cannot be prepared.
int run_demo(const std::vector<std::filesystem::path>& service_places,
             const RunWindows& run_windows);

} // namespace zorvane::app
