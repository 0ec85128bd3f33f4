#include "app/quote_service_child.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorvane::app {

namespace fs = std::filesystem;

struct QuoteServiceChild::Process {
    pid_t pid = -1;
    int tie = -1; // the writing end of the child's standard input

    ~Process() {
        if (tie >= 0) {
            ::close(tie);
        }
        if (pid <= 0) {
            return;
        }
        // The closed pipe ends the child; give it a moment to clean up.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (::waitpid(pid, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > give_up) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error(std::string("no pipe: ") + std::strerror(errno));
        }
        read = ends[0];
        write = ends[1];
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    void close_read() {
        if (read >= 0) {
            ::close(read);
        }
        read = -1;
    }
    void close_write() {
        if (write >= 0) {
            ::close(write);
        }
        write = -1;
    }
    int take_write() { return std::exchange(write, -1); }
};

// The first line the service prints, its port; empty when none comes in 10 s
// or the service ends first.
std::string first_line(int from) {
    std::string line;
    char c = 0;
    while (line.size() < 16) {
        pollfd fd = {from, POLLIN, 0};
        if (::poll(&fd, 1, 10000) <= 0 || ::read(from, &c, 1) != 1 || c == '\n') {
            break;
        }
        line += c;
    }
    return c == '\n' ? line : std::string();
}

} // namespace

QuoteServiceChild::QuoteServiceChild(const fs::path& program,
                                     const std::vector<std::string>& options)
    : process_(std::make_unique<Process>()) {
    Pipe input;  // our end stays with us alone: close-on-exec
    Pipe output; // the port comes this way
    std::vector<std::string> arguments = {program.string(), "--port", "0"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.write, STDOUT_FILENO);
    // A group of its own: Ctrl+C in the terminal reaches only us, and the
    // service ends after us, by the pipe, with its clean-up done.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int failed =
        posix_spawn(&process_->pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        process_->pid = -1;
        throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(failed));
    }
    process_->tie = input.take_write();
    input.close_read();
    output.close_write();
    const std::string port = first_line(output.read);
    port_ = std::atoi(port.c_str());
    if (port_ <= 0) {
        throw std::runtime_error(program.string() + " did not tell its port");
    }
}

QuoteServiceChild::~QuoteServiceChild() = default;

fs::path quote_service_file_name() {
    return "zorvane-quote-service";
}

std::vector<fs::path> quote_service_places(const fs::path& program_folder) {
    // An installed program in <prefix>/bin has its helpers in
    // <prefix>/lib/zorvane; the Debian package's prefix is /usr.
    return {
        program_folder / quote_service_file_name(),
        (program_folder / ".." / "lib" / "zorvane" / quote_service_file_name()).lexically_normal(),
        fs::path("/usr/lib/zorvane") / quote_service_file_name()};
}

} // namespace zorvane::app
