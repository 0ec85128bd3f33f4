/*
 * Builds the two windows on the services given and drives them: start defines both and opens the
 * main window, and run enters the layer's loop, passing a claim's requests into the layer's queue
 * only while that loop runs.
 */
#include "app/program.h"

#include "main_window/controls.h"
#include "main_window/tray.h"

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

void Program::take_requests_from(PageFolderClaim& claim) {
    claim.pass_requests_to(
        [this] { layer_.post_event([this] { main_window::main_window_requested(layer_); }); });
}

int Program::run(PageFolderClaim* claim) {
    start();
    // Without a claim, as in the demo, no request path is set up.
    if (claim == nullptr) {
        return layer_.run();
    }
    take_requests_from(*claim);
    const int code = layer_.run();
    // No request reaches the layer once the loop is done.
    claim->pass_requests_to({});
    return code;
}

} // namespace zorvane::app
