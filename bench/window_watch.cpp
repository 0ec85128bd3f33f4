// window_watch SECONDS TITLE [PID]: waits up to SECONDS until a window whose
// title matches the extended regular expression TITLE is viewable and, with
// PID, also a viewable window 100 pixels wide of that process (the floating
// window); exits 0 then, 1 at the time limit. The start-up benchmarks run it
// right after starting a program, in place of a loop of xdotool and xwininfo
// runs: it asks the X server every two milliseconds from one process, so the
// moment is read to within a few milliseconds and the watching takes next to
// nothing from the program being measured, whichever program it is.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <regex.h>

namespace {

struct Watch {
    Display* display = nullptr;
    Atom net_wm_name = None;
    Atom net_wm_pid = None;
    Atom utf8_string = None;
    regex_t title{};
    long pid = 0;
    bool title_seen = false;
    bool floating_seen = false;
};

std::string title_of(const Watch& watch, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(watch.display, window, watch.net_wm_name, 0, 256, False,
                           watch.utf8_string, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8) {
        title.assign(reinterpret_cast<const char*>(data), count);
    } else {
        char* name = nullptr;
        if (XFetchName(watch.display, window, &name) && name != nullptr) {
            title = name;
            XFree(name);
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return title;
}

long pid_of(const Watch& watch, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(watch.display, window, watch.net_wm_pid, 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32 && count == 1) {
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return pid;
}

// Looks at the viewable windows under `parent`, to the depth a reparenting
// window manager puts them at.
void look(Watch& watch, Window parent, int depth) {
    Window root = None;
    Window up = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(watch.display, parent, &root, &up, &children, &count)) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(watch.display, children[i], &attributes) ||
            attributes.map_state != IsViewable) {
            continue;
        }
        if (!watch.title_seen) {
            const std::string title = title_of(watch, children[i]);
            watch.title_seen =
                !title.empty() && regexec(&watch.title, title.c_str(), 0, nullptr, 0) == 0;
        }
        if (watch.pid != 0 && !watch.floating_seen && attributes.width == 100) {
            watch.floating_seen = pid_of(watch, children[i]) == watch.pid;
        }
        if (depth < 3) {
            look(watch, children[i], depth + 1);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
}

int ignore_errors(Display*, XErrorEvent*) {
    // A window may go between XQueryTree and the questions about it.
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_watch SECONDS TITLE [PID]\n");
        return 2;
    }
    Watch watch;
    watch.display = XOpenDisplay(nullptr);
    if (watch.display == nullptr || regcomp(&watch.title, argv[2], REG_EXTENDED | REG_NOSUB) != 0) {
        std::fprintf(stderr, "window_watch: no display or a bad title pattern\n");
        return 2;
    }
    XSetErrorHandler(&ignore_errors);
    watch.net_wm_name = XInternAtom(watch.display, "_NET_WM_NAME", False);
    watch.net_wm_pid = XInternAtom(watch.display, "_NET_WM_PID", False);
    watch.utf8_string = XInternAtom(watch.display, "UTF8_STRING", False);
    watch.pid = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 0;
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[1]));
    while (std::chrono::steady_clock::now() < end) {
        look(watch, DefaultRootWindow(watch.display), 0);
        if (watch.title_seen && (watch.pid == 0 || watch.floating_seen)) {
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 1;
}
