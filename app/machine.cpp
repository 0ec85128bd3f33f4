/*
 * Wires a real machine's file system and quote service to the program and runs it. The program
 * directory is chosen from four things: the executable's own folder, the page folder path beside
 * it, and two environment variables whose names the caller passes.
 */
#include "app/machine.h"

#include "app/program.h"
#include "core/local_file_system.h"
#include "core/program_folder.h"
#include "portfolio/page_files.h"
#include "quotes/quote_exchange.h"

#include <cstdlib>
#include <string_view>

namespace zorvane::app {

namespace {

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable reads as an empty view, so choose_program_directory never gets a null.
    return value ? value : "";
}

} // namespace

int run_on_machine(ui::WindowLayer& layer, http::InternetClient& client,
                   const char* data_home_variable, const char* home_variable) {
    const core::Text beside = core::LocalFileSystem::executable_directory();
    // This file system serves only to name the page folder beside the executable; files below is
    // the one the program uses.
    const core::LocalFileSystem portable(beside);
    core::LocalFileSystem files(core::choose_program_directory(
        beside, portfolio::page_folder_path(portable), environment(data_home_variable),
        environment(home_variable)));
    // layer, client, files and quotes are all locals or references that outlive program.run().
    const quotes::QuoteService quotes(client, quotes::quote_host_from_environment());
    Program program(layer, files, quotes);
    return program.run();
}

} // namespace zorvane::app
