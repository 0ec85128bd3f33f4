/*
 * Starts a program through posix_spawn with its standard output redirected into a pipe, reads its
 * first line from that pipe, and ends it with SIGTERM followed by waitpid. start_program returns
 * the pid as the process value that end_program later takes.
 */
#include "tools/quote_service/service_start.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorvane::tools {

namespace {

// The first line of `from`; empty when none comes in 10 s.
std::string first_line_of(int from) {
    std::string line;
    char c = 0;
    // A line longer than 16 characters counts as no line: the loop stops on a character that is
    // not a newline, so the result is empty.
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

std::intptr_t start_program(const std::vector<std::string>& arguments, std::string& first_line) {
    first_line.clear();
    int out[2];
    // O_CLOEXEC keeps both ends out of the child; the dup2 action below still gives it the write
    // end as stdout, because dup2 clears the flag on the copy.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return no_process;
    }
    std::vector<std::string> texts = arguments;
    std::vector<char*> argv;
    for (std::string& argument : texts) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (failed == 0) {
        first_line = first_line_of(out[0]);
    }
    ::close(out[0]);
    return failed == 0 ? pid : no_process;
}

void end_program(std::intptr_t process) {
    ::kill(static_cast<pid_t>(process), SIGTERM);
    ::waitpid(static_cast<pid_t>(process), nullptr, 0);
}

} // namespace zorvane::tools
