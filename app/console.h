#pragma once

// What the program has to tell the user outside its windows: the answers to
// its command line and why it cannot start. UTF-8 texts.

#include <string_view>

namespace zorvane::app {

enum class Channel { output, error };

// Writes text to standard output or standard error. A program without a
// console of its own uses the console it was started from, or, when there is
// none, shows the text in a message box.
void tell_user(std::string_view text, Channel channel);

// The lines of the usage that say where this system's copy keeps its pages
// (pages_location_<system>.cpp).
std::string_view pages_location();

} // namespace zorvane::app
