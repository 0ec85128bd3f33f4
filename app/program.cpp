#include "app/program.h"

#include "main_window/controls.h"

namespace zorvane::app {

Program::Program(ui::WindowLayer& layer, core::FileSystem& files,
                 const quotes::QuoteService& quotes)
    : layer_(layer)
    , files_(files)
    , quotes_(quotes)
    , main_window_(layer, files, quotes)
    , floating_(layer, files, quotes) {}

void Program::start() {
    layer_.define_window(main_window_.definition());
    layer_.define_window(floating_.definition());
    layer_.open_window(main_window::window_id);
}

int Program::run() {
    start();
    return layer_.run();
}

} // namespace zorvane::app
