// The local file system on POSIX systems.

#include "core/file_calls.h"

#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvane::core::file_calls {

namespace fs = std::filesystem;

namespace {

// Owns a file descriptor; closing reports whether the data reached the file.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    bool close() {
        if (fd_ < 0) {
            return true;
        }
        // Linux releases the descriptor even when close fails, so it is never retried.
        const bool closed = ::close(std::exchange(fd_, -1)) == 0;
        return closed;
    }

private:
    int fd_;
};

bool write_all(int fd, std::span<const unsigned char> content) {
    const unsigned char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Creates a file of a name no one else uses in folder, open for writing; -1
// when it cannot be made.
int create_temporary_file(const fs::path& folder, mode_t mode, fs::path& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = next_temporary_name(folder);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return -1;
}

// Makes a finished rename survive a crash; a failure here loses nothing that a
// reader could see, so it is not reported.
void sync_folder(const fs::path& folder) {
    FileDescriptor fd(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.is_open()) {
        ::fsync(fd.get());
    }
}

} // namespace

std::uint64_t current_process_id() {
    return static_cast<std::uint64_t>(::getpid());
}

bool process_is_running(std::uint64_t id) {
    const auto pid = static_cast<pid_t>(id);
    if (pid <= 0 || static_cast<std::uint64_t>(pid) != id) {
        return false;
    }
    // EPERM: the process exists but belongs to another user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

ReadResult read_regular_file_pieces(const fs::path& file, const FileSystem::PieceTaker& take) {
    // Non-blocking, so that a named pipe in the file's place cannot hold the program.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.is_open()) {
        // Nothing of that name, or no folder on the way to it.
        return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG
                   ? ReadResult::missing
                   : ReadResult::unreadable;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return ReadResult::unreadable;
    }
    unsigned char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got == 0) {
            return ReadResult::read;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadResult::unreadable;
        }
        if (!take(std::span(chunk, static_cast<std::size_t>(got)))) {
            return ReadResult::read;
        }
    }
}

bool replace_file(const fs::path& target, const FileSystem::ContentGiver& give) {
    // A new file gets the usual permissions; a replaced one keeps its own. A
    // file the user may not write is left alone, as when opening it failed.
    mode_t mode = 0666;
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (!S_ISREG(existing.st_mode) || ::access(target.c_str(), W_OK) != 0) {
            return false;
        }
        mode = existing.st_mode & 07777;
    }

    const fs::path folder = target.parent_path();
    fs::path temporary;
    FileDescriptor fd(create_temporary_file(folder, mode, temporary));
    if (!fd.is_open()) {
        return false;
    }
    const int descriptor = fd.get();
    const bool written = (!exists || ::fchmod(descriptor, mode) == 0) &&
                         write_in_blocks(give,
                                         [descriptor](std::span<const unsigned char> block) {
                                             return write_all(descriptor, block);
                                         }) &&
                         ::fsync(descriptor) == 0;
    const bool closed = fd.close();
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    sync_folder(folder);
    return true;
}

bool folder_is_writable(const fs::path& folder) {
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace zorvane::core::file_calls
