#pragma once

// The main window with its handlers: the description with every event bound
// to the handler that serves it. The handlers are those of this folder
// (lifecycle, tray), of portfolio/ (the page buttons) and of quotes/ (the
// timers); only here do they meet the window's events.

#include "core/file_system.h"
#include "main_window/lifecycle.h"
#include "portfolio/page_files.h"
#include "quotes/quote_exchange.h"
#include "ui/window_definition.h"
#include "ui/window_layer.h"

namespace zorvane::main_window {

class MainWindow {
public:
    MainWindow(ui::WindowLayer& layer, core::FileSystem& files, const quotes::QuoteService& quotes);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The window's description with every event bound to its handler; the
    // handlers call back into this object, which must therefore outlive every
    // window opened from it.
    ui::WindowDefinition definition();

    // The page files, with the pages held unread, for the whole run: a
    // window opened anew remembers what the one before could not read.
    portfolio::PageFiles& pages() { return pages_; }

private:
    ui::WindowLayer& layer_;
    portfolio::PageFiles pages_;
    const quotes::QuoteService& quotes_;
    // What the close request settled, for the window's closing.
    Closing closing_;
};

} // namespace zorvane::main_window
