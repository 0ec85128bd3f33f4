// Zorvane: the Qt screen, the system's HTTP client and the machine's file system,
// handed to the program's start-up.

#include "app/program.h"
#include "app/start_up.h"
#include "core/clock.h"
#include "http/back_off_client.h"
#include "http/platform_client.h"
#include "quotes/quote_exchange.h"
#include "ui/qt/qt_window_layer.h"

int main(int argc, char** argv) {
    using namespace zorvane;
    // The screen is opened only when windows are wanted: --version and --help
    // answer without one.
    return app::start_up(argc, argv, [](core::FileSystem& files, const core::Text& quote_host) {
        ui::QtWindowLayer layer;
        // A service that has timed out is left alone for a while, so that a
        // dead one does not hold the window up on every request.
        const auto system_client = http::make_platform_client();
        const core::SteadyClock clock;
        http::BackOffClient client(*system_client, clock);
        const quotes::QuoteService quotes(client, quote_host);
        app::Program program(layer, files, quotes);
        return program.run();
    });
}
