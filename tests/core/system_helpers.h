#pragma once

// What the core tests do differently on each system (system_helpers_<system>.cpp,
// unwritable_folder_<system>.cpp): starting and killing a process, the
// environment, limits, unwritable folders, and how an exit code of -1 shows.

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

// Makes folder refuse new files, as a write-protected stick or a CD does,
// also for the user running the test when the system allows that; false
// when it cannot be done. make_writable undoes it.
bool make_unwritable(const std::filesystem::path& folder);
void make_writable(const std::filesystem::path& folder);

// Files written while it lives may be at most limit bytes long. Where the
// system has no such limit, available() is false and nothing is limited.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uintmax_t limit);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    static bool available();

private:
    std::uintmax_t saved_ = 0;
    void (*saved_handler_)(int) = nullptr;
};

// Another program's reading of a file, open until this object goes. It
// lets others read and write the file meanwhile, and, with shares_deleting,
// delete or replace it (on Windows a reader must say so; on Linux anyone may).
class OpenReader {
public:
    OpenReader(const std::filesystem::path& file, bool shares_deleting);
    ~OpenReader();
    OpenReader(const OpenReader&) = delete;
    OpenReader& operator=(const OpenReader&) = delete;

    bool is_open() const;
    // What is left to read from where it stands.
    std::string read_rest();

private:
    std::intptr_t handle_;
};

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
