// What befalls files on Windows.

#include "support/file_hazards.h"

#include <windows.h>

namespace zorvane::test {

namespace {

// Opens an existing file for reading and writing with the given share mode. With 0, no one else
// may open the file at all while the handle stays open.
HANDLE open_shared(const std::filesystem::path& file, DWORD share) {
    return CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Leaves INVALID_HANDLE_VALUE behind, so a second call does nothing. hold_ starts at -1, which is
// that value.
void close_handle(std::intptr_t& handle) {
    if (reinterpret_cast<HANDLE>(handle) != INVALID_HANDLE_VALUE) {
        CloseHandle(reinterpret_cast<HANDLE>(handle));
        handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    }
}

} // namespace

// Windows has no limit on the size of a process's files.
FileSizeLimit::FileSizeLimit(std::uintmax_t) {}
FileSizeLimit::~FileSizeLimit() = default;
bool FileSizeLimit::available() {
    return false;
}

// Asks only for reading, while others may read and write and, with the flag, delete. A failure
// leaves INVALID_HANDLE_VALUE, which is_open tests.
OpenReader::OpenReader(const std::filesystem::path& file, bool shares_deleting)
    : handle_(reinterpret_cast<std::intptr_t>(CreateFileW(
          file.c_str(), GENERIC_READ,
          FILE_SHARE_READ | FILE_SHARE_WRITE | (shares_deleting ? FILE_SHARE_DELETE : 0), nullptr,
          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))) {}

OpenReader::~OpenReader() {
    close_handle(handle_);
}

bool OpenReader::is_open() const {
    return reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE;
}

std::string OpenReader::read_rest() {
    std::string content;
    char chunk[4096];
    DWORD got = 0;
    // Stops at the end of the file, where ReadFile succeeds with 0 bytes, or on a failure, keeping
    // what came.
    while (ReadFile(reinterpret_cast<HANDLE>(handle_), chunk, sizeof chunk, &got, nullptr) &&
           got > 0) {
        content.append(chunk, got);
    }
    return content;
}

// Fails, leaving is_held false, when another open handle does not share reading and writing.
ExclusiveHold::ExclusiveHold(const std::filesystem::path& file)
    : handle_(reinterpret_cast<std::intptr_t>(open_shared(file, 0))) {}

ExclusiveHold::~ExclusiveHold() {
    close_handle(handle_);
}

// Empty: the hold is available here.
std::string ExclusiveHold::unavailable() {
    return {};
}

bool ExclusiveHold::is_held() const {
    return reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE;
}

// Another program that writes the file and lets others write and delete it,
// but not read it.
UnreadableFile::UnreadableFile(const std::filesystem::path& file)
    : file_(file)
    , hold_(reinterpret_cast<std::intptr_t>(
          open_shared(file, FILE_SHARE_WRITE | FILE_SHARE_DELETE))) {
    // Happens, for example, when the file is missing or another handle does not share reading and
    // writing with it.
    if (reinterpret_cast<HANDLE>(hold_) == INVALID_HANDLE_VALUE) {
        why_not_ = "the file could not be held";
        released_ = true;
    }
}

UnreadableFile::~UnreadableFile() {
    release();
}

void UnreadableFile::release() {
    // Needs no guard: close_handle does nothing once the hold is closed.
    released_ = true;
    close_handle(hold_);
}

} // namespace zorvane::test
