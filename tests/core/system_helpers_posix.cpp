/*
 * Gives the POSIX versions of the test helpers. The environment is changed with setenv and
 * unsetenv. A child gets this process's environment through posix_spawn, and kill sends it SIGKILL
 * and then reaps it with waitpid.
 */
#include "system_helpers.h"

#include <csignal>
#include <cstdlib>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zorvane::test {

bool running_on_windows() {
    return false;
}

void pause_milliseconds(unsigned milliseconds) {
    ::usleep(milliseconds * 1000);
}

bool ended_with_minus_one(int status) {
    // Only the low eight bits of an exit code reach the parent, so exit(-1) shows up as 255.
    return WIFEXITED(status) && WEXITSTATUS(status) == 255;
}

void set_environment(const char* name, const std::string& utf8_value) {
    if (utf8_value.empty()) {
        ::unsetenv(name);
    } else {
        ::setenv(name, utf8_value.c_str(), 1);
    }
}

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::string& argument) {
    std::string program_text = program.string();
    std::string argument_text = argument;
    // posix_spawn takes a null-terminated array of non-const char pointers, so both strings are
    // copied into local buffers.
    char* arguments[] = {program_text.data(), argument_text.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program_text.c_str(), nullptr, nullptr, arguments, environ) == 0) {
        id_ = static_cast<std::uint64_t>(pid);
        alive_ = true;
    }
}

ChildProcess::~ChildProcess() {
    kill();
}

void ChildProcess::kill() {
    if (!alive_) {
        return;
    }
    const auto pid = static_cast<pid_t>(id_);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // With alive_ cleared, the destructor's call to kill does nothing after an explicit kill.
    alive_ = false;
}

} // namespace zorvane::test
