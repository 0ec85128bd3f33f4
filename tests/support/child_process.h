#pragma once

// Another process for tests that need one: a program of the build started
// with a few arguments, which the test can kill at once, as a crash or
// `kill -9` would end it, or wait for. Standard input and output stay the
// test's; a child that is still running when the object goes is killed.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorvane::test {

class ChildProcess {
public:
    // Throws std::runtime_error when the program cannot be started. The
    // arguments are UTF-8.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Ends the child at once, without a chance to clean up, and waits for it.
    void kill();
    // The child's exit code once it has ended; none when it still runs after
    // `bound`.
    std::optional<int> wait_for_exit(std::chrono::milliseconds bound);

private:
    struct Process; // the system's handle of the child
    std::unique_ptr<Process> process_;
};

} // namespace zorvane::test
