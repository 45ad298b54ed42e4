// A small X11 client for the end-to-end scripts, for what xdotool cannot do:
//   x_probe close WINDOW               ask a window to close as a window manager would
//                                      (WM_DELETE_WINDOW); exit 2 if it does not take that message
//   x_probe map NAME MS -- CMD...      run CMD and print the microseconds until a top-level
//                                      window whose name begins with NAME is mapped
//   x_probe unmap NAME MS -- CMD...    the same until it is unmapped
//   x_probe launch NAME MS -- CMD...   like map, for a CMD that goes on running: prints the
//                                      microseconds and CMD's pid, and leaves CMD running with
//                                      its output going nowhere, so that it holds no pipe open
//   x_probe floor MS -- CMD...         map a window of our own, run CMD with "{}" replaced by its
//                                      id and print the microseconds until it is clicked: what
//                                      the clicking tool itself costs
// MS bounds every wait; a timeout exits 1 and prints nothing.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A window may be gone by the time its name is read; that is no reason to stop.
int ignore_error(Display*, XErrorEvent*) {
    return 0;
}

int usage() {
    std::fputs(
        "usage: x_probe close WINDOW | "
        "x_probe map|unmap|launch NAME MS -- CMD... | x_probe floor MS -- CMD...\n",
        stderr);
    return 64;
}

std::string window_name(Display* display, Window window) {
    const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count,
                           &rest, &data) == Success &&
        data != nullptr) {
        if (type == utf8 && format == 8) name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (!name.empty()) return name;
    char* plain = nullptr;
    if (XFetchName(display, window, &plain) != 0 && plain != nullptr) {
        name = plain;
        XFree(plain);
    }
    return name;
}

bool takes_delete_window(Display* display, Window window, Atom delete_window) {
    Atom* protocols = nullptr;
    int count = 0;
    if (XGetWMProtocols(display, window, &protocols, &count) == 0) return false;
    bool found = false;
    for (int i = 0; i < count; ++i) found = found || protocols[i] == delete_window;
    XFree(protocols);
    return found;
}

int close_window(Display* display, Window window) {
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    if (!takes_delete_window(display, window, delete_window)) {
        std::fprintf(stderr, "x_probe: window 0x%lx does not take WM_DELETE_WINDOW\n", window);
        return 2;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(delete_window);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

// Waits for the next event until the deadline; false on timeout.
bool next_event(Display* display, Clock::time_point deadline, XEvent& event) {
    while (XPending(display) == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
    XNextEvent(display, &event);
    return true;
}

bool named(Display* display, Window window, const std::string& prefix) {
    return window_name(display, window).starts_with(prefix);
}

std::optional<pid_t> spawn(std::vector<std::string> args, const std::string& own_window,
                           bool detached) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        if (arg == "{}") arg = own_window;
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (detached) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        std::fprintf(stderr, "x_probe: cannot run %s: %s\n", argv[0], std::strerror(failed));
        return std::nullopt;
    }
    return pid;
}

bool child_succeeded(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

enum class Wanted { map, unmap, floor, launch };

int timed(Display* display, Wanted wanted, const std::string& name, long timeout_ms,
          const std::vector<std::string>& command) {
    const Window root = DefaultRootWindow(display);
    Window own = None;
    if (wanted == Wanted::floor) {
        own = XCreateSimpleWindow(display, root, 0, 0, 40, 40, 0, 0, 0);
        XSelectInput(display, own, ButtonPressMask | StructureNotifyMask);
        XMapRaised(display, own);
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        for (XEvent event; next_event(display, deadline, event);)
            if (event.type == MapNotify && event.xmap.window == own) break;
    } else {
        XSelectInput(display, root, SubstructureNotifyMask);
    }
    XSync(display, False);

    const auto start = Clock::now();
    const std::optional<pid_t> child =
        spawn(command, std::to_string(own), wanted == Wanted::launch);
    if (!child) return 1;
    const auto deadline = start + std::chrono::milliseconds(timeout_ms);
    std::optional<Clock::time_point> seen;
    for (XEvent event; !seen && next_event(display, deadline, event);) {
        const auto at = Clock::now();
        if (wanted == Wanted::floor && event.type == ButtonPress && event.xbutton.window == own)
            seen = at;
        else if ((wanted == Wanted::map || wanted == Wanted::launch) && event.type == MapNotify &&
                 named(display, event.xmap.window, name))
            seen = at;
        else if (wanted == Wanted::unmap && event.type == UnmapNotify &&
                 named(display, event.xunmap.window, name))
            seen = at;
    }
    const auto us = [&] {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::microseconds>(*seen - start).count());
    };
    if (wanted == Wanted::launch) {
        if (!seen) return 1;
        std::printf("%lld %d\n", us(), static_cast<int>(*child));
        return 0;
    }
    const bool command_ok = child_succeeded(*child);
    if (!seen) return 1;
    if (!command_ok) {
        std::fputs("x_probe: the command failed\n", stderr);
        return 1;
    }
    std::printf("%lld\n", us());
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) return usage();
    const std::string verb = argv[1];
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("x_probe: cannot open the display\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignore_error);
    int result = 0;
    if (verb == "close" && argc == 3) {
        result = close_window(display, std::strtoul(argv[2], nullptr, 0));
    } else if (verb == "map" || verb == "unmap" || verb == "floor" || verb == "launch") {
        const bool named = verb != "floor";
        const int timeout_at = named ? 3 : 2;
        if (argc < timeout_at + 3 || std::strcmp(argv[timeout_at + 1], "--") != 0) return usage();
        const Wanted wanted = verb == "map"      ? Wanted::map
                              : verb == "unmap"  ? Wanted::unmap
                              : verb == "launch" ? Wanted::launch
                                                 : Wanted::floor;
        result =
            timed(display, wanted, named ? argv[2] : "", std::strtol(argv[timeout_at], nullptr, 10),
                  std::vector<std::string>(argv + timeout_at + 2, argv + argc));
    } else {
        result = usage();
    }
    XCloseDisplay(display);
    return result;
}
