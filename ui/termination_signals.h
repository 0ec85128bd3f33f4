#pragma once

// SIGTERM and SIGHUP, the signals with which a desktop session that ends (or
// a system that shuts down) asks a program to end, on POSIX systems. A
// signal handler may do next to nothing safely, so it only writes a byte into
// a pipe; the event loop watches the pipe's reading end and lets the program
// end from there, on the GUI thread, one handler at a time, as the session's
// end does. Windows ends a session with window messages instead.

namespace zorvane::ui {

class TerminationSignals {
public:
    // Catches both signals from now on. One object at a time catches them:
    // another made meanwhile catches nothing.
    TerminationSignals();
    // Gives both signals back the handling they had before.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Becomes readable when a signal has come; -1 when this object catches
    // nothing (no pipe could be made, or another object catches them).
    int descriptor() const;
    // Empties the pipe; true when a signal had come.
    bool take();
};

} // namespace zorvane::ui
