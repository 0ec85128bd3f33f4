#pragma once

// What the core tests do differently on each system (system_helpers_<system>.cpp):
// starting and killing a process, the environment, and how an exit code of -1
// shows. What befalls files and folders is in support/file_hazards.h.

#include <cstdint>
#include <filesystem>
#include <string>

namespace zorvane::test {

bool running_on_windows();

// Sleeps. (<chrono> cannot be compiled with GBK literals: it holds a "µ".)
void pause_milliseconds(unsigned milliseconds);

// For EXPECT_EXIT: the process ended with exit code -1.
bool ended_with_minus_one(int status);

// Sets the variable (its value given as UTF-8) for this process; an empty
// value removes it.
void set_environment(const char* name, const std::string& utf8_value);

// A program started with one argument, killed without any chance to clean
// up (SIGKILL, TerminateProcess) at the latest when this object goes.
class ChildProcess {
public:
    ChildProcess(const std::filesystem::path& program, const std::string& argument);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return id_ != 0; }
    // Its process id, also once it has been killed.
    std::uint64_t id() const { return id_; }
    // Kills it and waits until it is gone.
    void kill();

private:
    std::uint64_t id_ = 0;
    bool alive_ = false;
    void* handle_ = nullptr;
};

} // namespace zorvane::test
