#pragma once

// What a careful user's bad day does to the page files, for the tests of
// the file layer and of the program above it: a folder that refuses new
// files, a limit on the size of files (a full disk, as far as a save can
// tell), another program that reads a file, holds it without letting anyone
// else at it, or a file that cannot be read but may still be written. What
// differs per system lives in file_hazards_<system>.cpp; where a system
// cannot make a case, the case says so and the test is skipped with that
// reason.

#include <cstdint>
#include <filesystem>
#include <string>

namespace zorvane::test {

// Makes folder refuse new files, as a write-protected stick or a CD does,
// also for the user running the test when the system allows that; false
// when it cannot be done. make_writable undoes it. (unwritable_folder_<system>.cpp)
bool make_unwritable(const std::filesystem::path& folder);
void make_writable(const std::filesystem::path& folder);

// Files written while it lives may be at most limit bytes long, so that a
// write fails part way as on a full disk. Where the system has no such
// limit, available() is false and nothing is limited.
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

// Another program holding a file open without sharing it at all: no one else
// may read, write, delete or replace it until this object goes. Only Windows
// has such holds; elsewhere unavailable() gives the reason and nothing is held.
class ExclusiveHold {
public:
    explicit ExclusiveHold(const std::filesystem::path& file);
    ~ExclusiveHold();
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

    static std::string unavailable();
    bool is_held() const;

private:
    std::intptr_t handle_;
};

// Makes an existing file refuse to be read, while it may still be written,
// until release() or the end of this object: on Linux its mode becomes 0200
// (and a test run as root sets aside its right to read any file, in this
// thread only); on Windows another program holds it open without letting
// others read it. works() is false, with the reason in why_not(), when the
// system would read the file all the same.
class UnreadableFile {
public:
    explicit UnreadableFile(const std::filesystem::path& file);
    ~UnreadableFile();
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    bool works() const { return why_not_.empty(); }
    const std::string& why_not() const { return why_not_; }
    // The file can be read again, and is as it was.
    void release();

private:
    std::filesystem::path file_;
    std::string why_not_;
    bool released_ = false;
    std::intptr_t hold_ = -1;       // Windows: the other program's handle
    unsigned mode_ = 0;             // Linux: the file's own mode
    bool rights_set_aside_ = false; // Linux: root's right to read any file
};

// On a POSIX system: sets aside the superuser's right to read any file, for
// this thread, or takes it back; false when there was none to set aside.
// (reading_rights_<system>.cpp)
bool set_aside_reading_rights(bool aside);

} // namespace zorvane::test
