#include "support/file_hazards.h"

#include <csignal>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

bool readable(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// Root reads any file through two capabilities: overriding the permission
// bits, and reading past them. Taken from the thread's effective set (they
// stay permitted), a file's mode holds for root as for its owner.
bool set_read_rights(bool held) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    const unsigned rights = (1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH);
    data[0].effective =
        held ? data[0].effective | (data[0].permitted & rights) : data[0].effective & ~rights;
    return ::syscall(SYS_capset, &header, data) == 0;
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

// A write beyond the limit fails with EFBIG, also for root, once SIGXFSZ is ignored.
FileSizeLimit::FileSizeLimit(std::uintmax_t limit)
    : saved_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    rlimit current{};
    getrlimit(RLIMIT_FSIZE, &current);
    saved_ = current.rlim_cur;
    current.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &current);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit current{};
    getrlimit(RLIMIT_FSIZE, &current);
    current.rlim_cur = saved_;
    setrlimit(RLIMIT_FSIZE, &current);
    std::signal(SIGXFSZ, saved_handler_);
}

bool FileSizeLimit::available() {
    return true;
}

OpenReader::OpenReader(const std::filesystem::path& file, bool)
    : handle_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}

OpenReader::~OpenReader() {
    if (is_open()) {
        ::close(static_cast<int>(handle_));
    }
}

bool OpenReader::is_open() const {
    return handle_ >= 0;
}

std::string OpenReader::read_rest() {
    std::string content;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = ::read(static_cast<int>(handle_), chunk, sizeof chunk)) > 0) {
        content.append(chunk, static_cast<std::size_t>(got));
    }
    return content;
}

ExclusiveHold::ExclusiveHold(const std::filesystem::path&)
    : handle_(-1) {}

ExclusiveHold::~ExclusiveHold() = default;

std::string ExclusiveHold::unavailable() {
    return "Linux has no share modes: another program cannot keep a file from others";
}

bool ExclusiveHold::is_held() const {
    return false;
}

UnreadableFile::UnreadableFile(const std::filesystem::path& file)
    : file_(file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        why_not_ = "the file is not there";
        released_ = true;
        return;
    }
    mode_ = status.st_mode & 07777;
    ::chmod(file.c_str(), 0200);
    if (readable(file)) {
        rights_set_aside_ = set_read_rights(false);
    }
    if (readable(file)) {
        why_not_ = "this user reads any file, whatever its mode";
        release();
    }
}

UnreadableFile::~UnreadableFile() {
    release();
}

void UnreadableFile::release() {
    if (released_) {
        return;
    }
    released_ = true;
    if (rights_set_aside_) {
        set_read_rights(true);
    }
    ::chmod(file_.c_str(), static_cast<mode_t>(mode_));
}

} // namespace zorvane::test
