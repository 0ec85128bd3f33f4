#pragma once

// The program on a real machine: its pages on the local file system, its
// quotes from the host the environment names, over the platform's client.

#include "http/internet_client.h"
#include "ui/window_layer.h"

namespace zorvane::app {

// Pages go beside the program file; a copy in a folder the user cannot write
// keeps them in the per-user data folder instead, named by the environment
// variables data_home_variable (with home_variable as its fallback). Runs the
// program and gives its exit code.
int run_on_machine(ui::WindowLayer& layer, http::InternetClient& client,
                   const char* data_home_variable, const char* home_variable);

} // namespace zorvane::app
