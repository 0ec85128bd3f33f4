// Zorvane: the Qt screen, the libcurl client and the machine's file system,
// handed to the program's start-up.

#include "app/machine.h"
#include "http/curl/curl_internet_client.h"
#include "ui/qt/qt_window_layer.h"

int main() {
    using namespace zorvane;
    ui::QtWindowLayer layer;
    http::CurlInternetClient client;
    // An installed copy (/usr/bin) keeps its pages in the XDG data folder.
    return app::run_on_machine(layer, client, "XDG_DATA_HOME", "HOME");
}
