#pragma once

// Starting and ending a program whose first line of output matters, the part
// of QuoteServiceProcess that differs per system (service_start_<system>.cpp).

#include <cstdint>
#include <string>
#include <vector>

namespace zorvane::tools {

inline constexpr std::intptr_t no_process = -1;

// Starts the program `arguments[0]` with the rest as its arguments, its
// standard output a pipe to us, its standard input and error ours. Sets
// `first_line` to the first line it prints within 10 s (empty when none
// comes). no_process when it could not be started.
std::intptr_t start_program(const std::vector<std::string>& arguments, std::string& first_line);

// Ends the program at once and waits until it has gone.
void end_program(std::intptr_t process);

} // namespace zorvane::tools
