// Zorvane on Windows: the Win32 screen, the WinInet client and the machine's
// file system, handed to the program's start-up.

#include "app/machine.h"
#include "http/wininet/wininet_internet_client.h"
#include "ui/win32/win32_window_layer.h"

int main() {
    using namespace zorvane;
    ui::Win32WindowLayer layer;
    http::WinInetInternetClient client;
    // A copy under Program Files keeps its pages in the local application data.
    return app::run_on_machine(layer, client, "LOCALAPPDATA", "USERPROFILE");
}
