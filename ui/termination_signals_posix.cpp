#include "ui/termination_signals.h"

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace zorvane::ui {

namespace {

constexpr int caught[] = {SIGTERM, SIGHUP};

// The pipe the handler writes into, and what the signals did before. Only the
// handler and the one object that caught the signals touch them.
int pipe_ends[2] = {-1, -1};
struct sigaction previous[2];
const TerminationSignals* catching = nullptr;

extern "C" void note_signal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe holds enough signals already.
    [[maybe_unused]] const ssize_t written = ::write(pipe_ends[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals() {
    if (catching != nullptr) {
        return;
    }
    if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_ends[0] = pipe_ends[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = &note_signal;
    sigemptyset(&action.sa_mask);
    // Whatever the program was doing goes on, and learns of it from the loop.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i) {
        ::sigaction(caught[i], &action, &previous[i]);
    }
    catching = this;
}

TerminationSignals::~TerminationSignals() {
    if (catching != this) {
        return;
    }
    catching = nullptr;
    for (int i = 0; i < 2; ++i) {
        ::sigaction(caught[i], &previous[i], nullptr);
    }
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    pipe_ends[0] = pipe_ends[1] = -1;
}

int TerminationSignals::descriptor() const {
    return catching == this ? pipe_ends[0] : -1;
}

bool TerminationSignals::take() {
    if (catching != this) {
        return false;
    }
    bool came = false;
    char bytes[64];
    ssize_t got = 0;
    while ((got = ::read(pipe_ends[0], bytes, sizeof bytes)) > 0 || (got < 0 && errno == EINTR)) {
        came = came || got > 0;
    }
    return came;
}

} // namespace zorvane::ui
