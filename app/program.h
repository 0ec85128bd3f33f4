#pragma once

// The program: the services it runs on, its two windows with their handlers
// bound, and the start-up.

#include "app/page_folder_claim.h"
#include "core/file_system.h"
#include "floating/floating_window.h"
#include "main_window/main_window.h"
#include "quotes/quote_exchange.h"
#include "ui/window_layer.h"

namespace zorvane::app {

class Program {
public:
    Program(ui::WindowLayer& layer, core::FileSystem& files, const quotes::QuoteService& quotes);

    // Defines both windows and opens the main window, whose created handler
    // opens the floating window and the tray icon: the start-up without the
    // event loop.
    void start();
    // From now on, each request of a later start on the page folder that
    // claim holds shows the main window, as a double-click on the tray icon
    // does; the request comes on the claim's thread and reaches the window
    // through the layer's queue, one handler at a time.
    void take_requests_from(PageFolderClaim& claim);
    // Starts and runs the event loop while any window of the program exists,
    // taking the requests of later starts from claim (when there is one)
    // meanwhile; gives the program's exit code.
    int run(PageFolderClaim* claim = nullptr);

    ui::WindowLayer& layer() { return layer_; }
    core::FileSystem& files() { return files_; }
    const quotes::QuoteService& quotes() const { return quotes_; }
    // The page files, with the pages held unread, for the whole run.
    portfolio::PageFiles& pages() { return main_window_.pages(); }
    // The floating window's state, kept for the whole run.
    floating::FloatingWindow& floating_window() { return floating_; }

private:
    ui::WindowLayer& layer_;
    core::FileSystem& files_;
    const quotes::QuoteService& quotes_;
    main_window::MainWindow main_window_;
    floating::FloatingWindow floating_;
};

} // namespace zorvane::app
