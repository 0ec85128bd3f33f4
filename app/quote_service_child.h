#pragma once

// Our local quote service (zorvane-quote-service) run as a child process on a
// free port of 127.0.0.1, tied to the life of this process: the child's
// standard input is a pipe whose writing end only this process holds, and a
// service started with --watch-stdin ends as soon as that pipe closes. So it
// goes with this process however this process ends, killed or crashed too.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zorvane::app {

class QuoteServiceChild {
public:
    // Starts the service at `program` with "--port 0" and the options (UTF-8),
    // and waits
    // until it tells its port. Throws std::runtime_error with the reason when
    // it does not start.
    QuoteServiceChild(const std::filesystem::path& program,
                      const std::vector<std::string>& options);
    // Closes the pipe and waits for the child to end; a child that does not end
    // within a few seconds is killed.
    ~QuoteServiceChild();
    QuoteServiceChild(const QuoteServiceChild&) = delete;
    QuoteServiceChild& operator=(const QuoteServiceChild&) = delete;

    int port() const { return port_; }
    // "127.0.0.1:<port>", as the quote exchange takes its host.
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    struct Process; // the system's handles of the child and the pipe
    std::unique_ptr<Process> process_;
    int port_ = 0;
};

// A path as UTF-8 text, whatever the system's own encoding of names: for
// messages and for the service's options.
inline std::string utf8_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The service's file name on this system.
std::filesystem::path quote_service_file_name();

// Where the service may lie, best first, for a program in program_folder:
// beside the program, then where the system's package puts it.
std::vector<std::filesystem::path>
quote_service_places(const std::filesystem::path& program_folder);

} // namespace zorvane::app
