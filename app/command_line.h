#pragma once

// The program's small command line: without arguments it starts as it always
// has; an option asks for the demo, the version or the usage.

#include <span>
#include <string>
#include <string_view>

namespace zorvane::app {

enum class StartMode {
    windows, // no argument: the program with the user's own pages
    demo,    // --demo
    version, // --version
    help,    // --help
    wrong,   // anything else: the usage goes to standard error, exit code 2
};

// The mode the arguments after the program's name ask for. Exactly one option
// is understood; more than one argument is wrong.
StartMode read_command_line(std::span<const std::string_view> arguments);

// "Zorvane 2.0.0" and a line break.
std::string version_text();

// The usage: options, environment and where pages live (UTF-8).
std::string usage_text();

} // namespace zorvane::app
