// A folder that refuses new files on Linux, for root too: the permission
// bits, and the immutable flag where they do not suffice.

#include "support/file_hazards.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvane::test {

namespace {

// Whether a new file can be made in folder, tried for real.
bool accepts_new_files(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / ".probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// The immutable flag stops root too; setting it needs CAP_LINUX_IMMUTABLE.
bool set_immutable(const std::filesystem::path& folder, bool immutable) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

} // namespace

bool make_unwritable(const std::filesystem::path& folder) {
    ::chmod(folder.c_str(), 0555);
    if (accepts_new_files(folder)) {
        set_immutable(folder, true); // root ignores permission bits
    }
    return !accepts_new_files(folder);
}

void make_writable(const std::filesystem::path& folder) {
    set_immutable(folder, false);
    ::chmod(folder.c_str(), 0755);
}

} // namespace zorvane::test
