#include "ui/termination_signals.h"

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace zorvane::ui {

namespace {

constexpr int caught[] = {SIGTERM, SIGHUP};

// The pipe the handler writes into, and what the signals did before. Only the
// handler and the one object touch them.
int pipe_ends[2] = {-1, -1};
struct sigaction previous[2];

extern "C" void note_signal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe holds enough signals already.
    [[maybe_unused]] const ssize_t written = ::write(pipe_ends[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals() {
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
}

TerminationSignals::~TerminationSignals() {
    if (pipe_ends[0] < 0) {
        return;
    }
    for (int i = 0; i < 2; ++i) {
        ::sigaction(caught[i], &previous[i], nullptr);
    }
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    pipe_ends[0] = pipe_ends[1] = -1;
}

int TerminationSignals::descriptor() const {
    return pipe_ends[0];
}

bool TerminationSignals::take() {
    bool came = false;
    char bytes[64];
    ssize_t got = 0;
    while ((got = ::read(pipe_ends[0], bytes, sizeof bytes)) > 0 || (got < 0 && errno == EINTR)) {
        came = came || got > 0;
    }
    return came;
}

} // namespace zorvane::ui
