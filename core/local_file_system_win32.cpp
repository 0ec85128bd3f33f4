// The local file system on Windows: wide-character names throughout, so that
// a Chinese page name reaches the disk as itself whatever the user's code page.

#include "core/file_calls.h"

#include <utility>

#include <windows.h>

namespace zorvane::core::file_calls {

namespace fs = std::filesystem;

namespace {

// Owns a file handle; closing reports whether the data reached the file.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle)
        : handle_(handle) {}
    ~FileHandle() { close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE get() const { return handle_; }
    bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool close() {
        if (!is_open()) {
            return true;
        }
        return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0;
    }

private:
    HANDLE handle_;
};

// WriteFile and ReadFile count in DWORD: larger contents go in pieces.
constexpr std::size_t largest_piece = std::size_t{1} << 30;

bool write_all(HANDLE file, std::span<const unsigned char> content) {
    const unsigned char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const auto piece = static_cast<DWORD>(left < largest_piece ? left : largest_piece);
        DWORD written = 0;
        if (!WriteFile(file, data, piece, &written, nullptr) || written == 0) {
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Someone who holds a file only for a moment (a virus scanner, an indexer) is
// waited for a little, never long: the window must not lock.
constexpr int busy_attempts = 10;
constexpr DWORD busy_pause_ms = 10;

bool held_by_another_program(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Creates a file of a name no one else uses in folder, open for writing and
// shared with no one; an unopened handle when it cannot be made.
HANDLE create_temporary_file(const fs::path& folder, fs::path& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = next_temporary_name(folder);
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            return file;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    return INVALID_HANDLE_VALUE;
}

bool file_exists(const fs::path& file) {
    return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whether ReplaceFileW can open target as it needs to: everyone who has it
// open shares it for deleting. Asked first, since a ReplaceFileW that fails
// may leave files of its own behind.
bool may_be_replaced(const fs::path& target) {
    FileHandle file(CreateFileW(target.c_str(), GENERIC_READ | DELETE | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.is_open();
}

// Puts temporary in target's place. MoveFileExW renames over the old file in
// one step: a crash leaves the old page or the new one. It fails while
// someone has target open, though; ReplaceFileW can then put the new content
// in place when that someone shares the file for deleting (as viewers and
// backup programs do), but it removes the old file before it moves the new
// one, so it comes second. A reader that does not share the file for deleting keeps
// the old page until it lets go; the save fails and changes nothing. Someone
// who holds the file only for a moment is waited for a little.
bool move_into_place(const fs::path& temporary, const fs::path& target) {
    for (int attempt = 0; attempt < busy_attempts; ++attempt) {
        if (attempt > 0) {
            Sleep(busy_pause_ms);
        }
        if (MoveFileExW(temporary.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && !held_by_another_program(error)) {
            return false;
        }
        if (may_be_replaced(target) &&
            ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            return true;
        }
    }
    return false;
}

// Opens file for reading; others may read it, or replace it whole, while it
// is read, but no one may write into it meanwhile. A program that holds it
// without letting others read is waited for a little. A folder does not open
// without FILE_FLAG_BACKUP_SEMANTICS, so it counts as unreadable.
HANDLE open_for_reading(const fs::path& file, ReadResult& failure) {
    for (int attempt = 0; attempt < busy_attempts; ++attempt) {
        if (attempt > 0) {
            Sleep(busy_pause_ms);
        }
        const HANDLE handle =
            CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            return handle;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_INVALID_NAME || error == ERROR_BAD_PATHNAME ||
            error == ERROR_FILENAME_EXCED_RANGE) {
            failure = ReadResult::missing;
            return INVALID_HANDLE_VALUE;
        }
        if (!held_by_another_program(error)) {
            break;
        }
    }
    failure = ReadResult::unreadable;
    return INVALID_HANDLE_VALUE;
}

} // namespace

std::uint64_t current_process_id() {
    return GetCurrentProcessId();
}

bool process_is_running(std::uint64_t id) {
    if (id == 0 || id > MAXDWORD) {
        return false;
    }
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) {
        // Access denied: it runs, but for another user.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

ReadResult read_regular_file_pieces(const fs::path& file, const FileSystem::PieceTaker& take) {
    ReadResult failure = ReadResult::unreadable;
    FileHandle handle(open_for_reading(file, failure));
    if (!handle.is_open()) {
        return failure;
    }
    if (GetFileType(handle.get()) != FILE_TYPE_DISK) {
        return ReadResult::unreadable;
    }
    unsigned char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handle.get(), chunk, sizeof chunk, &got, nullptr)) {
            return ReadResult::unreadable;
        }
        if (got == 0) {
            return ReadResult::read;
        }
        if (!take(std::span(chunk, static_cast<std::size_t>(got)))) {
            return ReadResult::read;
        }
    }
}
bool replace_file(const fs::path& target, const FileSystem::ContentGiver& give) {
    // A read-only file is left alone, as when opening it for writing failed;
    // so is anything that is not a plain file.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return false;
    }
    fs::path temporary;
    FileHandle file(create_temporary_file(target.parent_path(), temporary));
    if (!file.is_open()) {
        return false;
    }
    const HANDLE handle = file.get();
    const bool written = write_in_blocks(give,
                                         [handle](std::span<const unsigned char> block) {
                                             return write_all(handle, block);
                                         }) &&
                         FlushFileBuffers(handle);
    const bool closed = file.close();
    if (!written || !closed) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    if (!move_into_place(temporary, target)) {
        // Should the old file be gone already, the new one is the only copy
        // of the page left: it stays.
        if (file_exists(target)) {
            DeleteFileW(temporary.c_str());
        }
        return false;
    }
    return true;
}

bool folder_is_writable(const fs::path& folder) {
    // Windows cannot be asked beforehand (access lists, write-protected media,
    // a folder's read-only flag that means nothing): a file is made and goes
    // when its handle closes, even if the process dies meanwhile.
    FileHandle probe(CreateFileW(
        next_temporary_name(folder).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return probe.is_open();
}

} // namespace zorvane::core::file_calls
