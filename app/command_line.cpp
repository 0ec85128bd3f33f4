/*
 * Turns the arguments after the program's name into a start mode, and builds the two texts the
 * command line prints: the version line and the usage. read_command_line looks only at the
 * argument count and at one exact option. The texts are only returned here, and whoever calls
 * these functions writes them out.
 */
#include "app/command_line.h"

#include "app/console.h"

namespace zorvane::app {

StartMode read_command_line(std::span<const std::string_view> arguments) {
    if (arguments.empty()) {
        return StartMode::windows;
    }
    // Any second argument makes the line wrong, even "--demo --demo", rather than the first one
    // being taken.
    if (arguments.size() > 1) {
        return StartMode::wrong;
    }
    const std::string_view option = arguments.front();
    if (option == "--demo") {
        return StartMode::demo;
    }
    if (option == "--version") {
        return StartMode::version;
    }
    if (option == "--help") {
        return StartMode::help;
    }
    // Matching is exact and case-sensitive, so "--Demo" or "-h" lands here.
    return StartMode::wrong;
}

std::string version_text() {
    return "Zorvane " ZORVANE_VERSION "\n";
}

std::string usage_text() {
    std::string text =
        "Usage: zorvane [--demo | --version | --help]\n"
        "\n"
        "Zorvane shows your A-share holdings, eight a page, with name, price, change\n"
        "and profit refreshed every second, and a round window that cycles through\n"
        "page 1.\n"
        "\n"
        "  (no option)  start with your own pages\n"
        "  --demo       try Zorvane without internet access: it starts its local quote\n"
        "               service and shows demo pages from a throwaway folder, removed\n"
        "               at the end; your own pages are neither read nor written\n"
        "  --version    print the version and exit\n"
        "  --help       print this text and exit\n"
        "\n"
        "Environment:\n"
        "  ZORVANE_QUOTE_HOST  host or host:port of the quote service to ask instead of\n"
        "                      hq.sinajs.cn (not used by --demo)\n"
        "\n";
    // The usage ends with this system's own lines from pages_location(), so the usage text differs
    // from one system to another.
    text += pages_location();
    return text;
}

} // namespace zorvane::app
