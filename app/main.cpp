// Zorvane: the Qt screen, the libcurl client and the machine's file system,
// handed to the program's start-up.

#include "app/program.h"
#include "app/start_up.h"
#include "http/curl/curl_internet_client.h"
#include "quotes/quote_exchange.h"
#include "ui/qt/qt_window_layer.h"

int main(int argc, char** argv) {
    using namespace zorvane;
    // The screen is opened only when windows are wanted: --version and --help
    // answer without one.
    return app::start_up(argc, argv, [](core::FileSystem& files, const core::Text& quote_host) {
        ui::QtWindowLayer layer;
        http::CurlInternetClient client;
        const quotes::QuoteService quotes(client, quote_host);
        app::Program program(layer, files, quotes);
        return program.run();
    });
}
