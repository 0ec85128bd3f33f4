#include "system_helpers.h"

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zorvane::test {

bool running_on_windows() {
    return false;
}

void pause_milliseconds(unsigned milliseconds) {
    ::usleep(milliseconds * 1000);
}

bool ended_with_minus_one(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 255;
}

void set_environment(const char* name, const std::string& utf8_value) {
    if (utf8_value.empty()) {
        ::unsetenv(name);
    } else {
        ::setenv(name, utf8_value.c_str(), 1);
    }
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

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::string& argument) {
    std::string program_text = program.string();
    std::string argument_text = argument;
    char* arguments[] = {program_text.data(), argument_text.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program_text.c_str(), nullptr, nullptr, arguments, environ) == 0) {
        id_ = static_cast<std::uint64_t>(pid);
        alive_ = true;
    }
}

ChildProcess::~ChildProcess() {
    kill();
}

void ChildProcess::kill() {
    if (!alive_) {
        return;
    }
    const auto pid = static_cast<pid_t>(id_);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    alive_ = false;
}

} // namespace zorvane::test
