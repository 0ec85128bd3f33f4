// Zorvane: the system's screen (Qt, or Win32 on Windows), its HTTP client
// (libcurl, or WinInet on Windows) and the machine's file system, handed to
// the program's start-up.

#include "app/program.h"
#include "app/start_up.h"
#include "core/clock.h"
#include "http/back_off_client.h"
#include "http/platform_client.h"
#include "quotes/quote_exchange.h"
#include "ui/real_window_layer.h"

int main(int argc, char** argv) {
    using namespace zorvane;
    // The screen is opened only when windows are wanted: --version and --help
    // answer without one.
    return app::start_up(
        argc, argv,
        [](core::FileSystem& files, const core::Text& quote_host, app::PageFolderClaim* claim) {
            const std::unique_ptr<ui::WindowLayer> layer = ui::make_real_window_layer();
            // A service that has timed out is left alone for a while, so that a
            // dead one does not hold the window up on every request.
            const std::unique_ptr<http::InternetClient> platform = http::make_platform_client();
            const core::SteadyClock clock;
            http::BackOffClient client(*platform, clock);
            const quotes::QuoteService quotes(client, quote_host);
            app::Program program(*layer, files, quotes);
            return program.run(claim);
        });
}
