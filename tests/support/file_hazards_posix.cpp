// What befalls files on a POSIX system.

#include "support/file_hazards.h"

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvane::test {

namespace {

// Tries an open for reading, as the code under test would. It succeeds despite mode 0200 when the
// process may read any file.
bool readable(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace

// A write beyond the limit fails with EFBIG, also for root, once SIGXFSZ is ignored.
FileSizeLimit::FileSizeLimit(std::uintmax_t limit)
    : saved_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    rlimit current{};
    getrlimit(RLIMIT_FSIZE, &current);
    saved_ = current.rlim_cur;
    // Only the soft limit changes and the hard one is kept, so the destructor can raise it back.
    // With limit 1000, a file may grow to 1000 bytes and writes past that fail.
    current.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &current);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit current{};
    getrlimit(RLIMIT_FSIZE, &current);
    current.rlim_cur = saved_;
    setrlimit(RLIMIT_FSIZE, &current);
    // The handler comes back only after the limit, so no write in between meets the default action
    // of SIGXFSZ, which ends the process.
    std::signal(SIGXFSZ, saved_handler_);
}

bool FileSizeLimit::available() {
    return true;
}

// The flag is not used: here an open file never keeps others from deleting it.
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
        // Marked released so that the destructor changes no mode.
        released_ = true;
        return;
    }
    // Keeps all permission bits, the set-user-ID and sticky ones too, so release restores the mode
    // exactly.
    mode_ = status.st_mode & 07777;
    ::chmod(file.c_str(), 0200);
    if (readable(file)) {
        rights_set_aside_ = set_aside_reading_rights(true);
    }
    // The file is still readable, so the case is reported and release undoes both steps.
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
        set_aside_reading_rights(false);
    }
    ::chmod(file_.c_str(), static_cast<mode_t>(mode_));
}

} // namespace zorvane::test
