/*
 * Starts a program with posix_spawn and keeps its pid and, once the child has been reaped, its
 * exit code. kill and wait_for_exit both reap the child with waitpid and store the code, and after
 * that every call returns the stored code without touching the pid. The destructor kills only a
 * child that has no stored code.
 */
#include "support/child_process.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn, so the child gets this process's environment as it stands, including
// variables a ScopedEnvironment has set.
extern char** environ;

namespace zorvane::test {

struct ChildProcess::Process {
    pid_t pid = -1;
    std::optional<int> exit_code;
};

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments)
    : process_(std::make_unique<Process>()) {
    std::vector<std::string> words = {program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // posix_spawn returns the error number rather than setting errno, hence strerror(failed).
    // argv's pointers stay valid because words outlives the call.
    const int failed = posix_spawn(&process_->pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (failed != 0) {
        throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(failed));
    }
}

ChildProcess::~ChildProcess() {
    if (!process_->exit_code) {
        kill();
    }
}

void ChildProcess::kill() {
    if (process_->exit_code) {
        return;
    }
    ::kill(process_->pid, SIGKILL);
    int status = 0;
    ::waitpid(process_->pid, &status, 0);
    process_->exit_code = -1;
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds bound) {
    const auto give_up = std::chrono::steady_clock::now() + bound;
    while (!process_->exit_code) {
        int status = 0;
        // WNOHANG gives 0 while the child runs. The loop checks every 5 ms, so a zero bound still
        // makes one check.
        const pid_t ended = ::waitpid(process_->pid, &status, WNOHANG);
        if (ended == process_->pid) {
            // A child ended by a signal is recorded as -1, like one killed here.
            process_->exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        } else if (std::chrono::steady_clock::now() > give_up) {
            return std::nullopt;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return process_->exit_code;
}

} // namespace zorvane::test
