// window_probe WINDOW SECONDS [INTERVAL_MS]: asks an X window whether its
// program answers, every INTERVAL_MS (default 250) for SECONDS, with the
// window manager's ping (_NET_WM_PING), which the program's event loop answers
// as soon as it runs. Probes go out on a fixed schedule whatever happened to
// the ones before, so they sample the time evenly. Prints how many probes
// were answered within 1 s, how many later and how many never, and the
// longest wait.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_probe WINDOW SECONDS [INTERVAL_MS]\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const double duration = std::atof(argv[2]);
    const int interval_ms = argc > 3 ? std::atoi(argv[3]) : 250;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window_probe: no X display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    // The answer goes to the root window for the window manager, to those
    // that listen there for structure changes (Qt sends it that way) or for
    // changes below it.
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);

    std::map<long, Clock::time_point> sent; // by the serial in the time stamp field
    std::map<long, double> waited;
    const Clock::time_point start = Clock::now();
    long next_serial = 1;
    Clock::time_point next_probe = start;
    const Clock::time_point end = start + std::chrono::milliseconds(long(duration * 1000));
    // After the last probe, wait 10 s more for late answers.
    while (Clock::now() < end + std::chrono::seconds(10) &&
           (Clock::now() < end || waited.size() < sent.size())) {
        const Clock::time_point now = Clock::now();
        if (now >= next_probe && now < end) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(ping);
            event.xclient.data.l[1] = next_serial;
            event.xclient.data.l[2] = static_cast<long>(window);
            XSendEvent(display, window, False, NoEventMask, &event);
            XFlush(display);
            sent[next_serial++] = now;
            next_probe += std::chrono::milliseconds(interval_ms);
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == ping) {
                const long serial = event.xclient.data.l[1];
                const auto probe = sent.find(serial);
                if (probe != sent.end() && waited.count(serial) == 0) {
                    waited[serial] = seconds_between(probe->second, Clock::now());
                }
            }
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, 10);
    }

    int within = 0;
    int later = 0;
    double longest = 0;
    for (const auto& [serial, wait] : waited) {
        (wait <= 1.0 ? within : later) += 1;
        longest = wait > longest ? wait : longest;
    }
    const int never = static_cast<int>(sent.size() - waited.size());
    std::printf("%zu %d %d %d %.2f\n", sent.size(), within, later, never, longest);
    XCloseDisplay(display);
    return 0;
}
