// Times start-up as a person sees it: from starting a program to the first complete picture
// of its window, every control drawn, on the X display ($DISPLAY). Every drawing into the
// window (X Damage) is answered with a copy of the window's contents; once the window has
// been still for a while, its first complete picture is the first copy equal to the last.
// The mapping of the window (or of the frame a window manager puts around it) is told too.
// Runs norvale and a plain Qt window holding the same controls in turn, each as many times
// as asked, and prints the medians, the spread and their ratios. The target is on the
// complete picture.
//
// startup_timer RUNS NORVALE PLAIN_WINDOW
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include "timing.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// The window is taken as settled when nothing has been drawn into it for this long.
constexpr auto still_for = std::chrono::milliseconds(400);
constexpr auto longest = std::chrono::seconds(10);

// A window may be gone, or not yet viewable for a copy, when it is asked of.
int ignore_error(Display*, XErrorEvent*) {
    return 0;
}

// The window's contents as bytes, empty when it cannot be copied (not viewable).
std::string contents(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
        return {};
    }
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) return {};
    std::string bytes(image->data, std::size_t(image->bytes_per_line) * std::size_t(image->height));
    XDestroyImage(image);
    return bytes;
}

struct times {
    double mapped = -1, complete = -1;
};

// Starts program, follows its window until it has been still for a while and returns the
// seconds to its mapping and to its first complete picture (negative when none came). The
// program is ended after.
times time_start(Display* display, int damage_event, const char* program) {
    XSync(display, True);  // nothing of an earlier run is left to read
    const auto start = clock_type::now();
    auto since_start = [&] {
        return std::chrono::duration<double>(clock_type::now() - start).count();
    };
    const pid_t child = fork();
    if (child == 0) {
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    times result;
    Window window = 0;
    Damage damage = 0;
    struct copy {
        double at;
        std::string bytes;
    };
    std::vector<copy> copies;
    auto last_drawn = clock_type::now();
    auto watch = [&](Window w) {
        window = w;
        damage = XDamageCreate(display, w, XDamageReportNonEmpty);
    };
    while (clock_type::now() - start < longest) {
        if (!XPending(display)) {
            if (!copies.empty() && clock_type::now() - last_drawn >= still_for) break;
            pollfd wait{ConnectionNumber(display), POLLIN, 0};
            poll(&wait, 1, 5);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        // The program's window is watched from when the window manager takes it into its
        // frame, or from its mapping without one: it is drawn only after either.
        if (event.type == ReparentNotify && !damage) {
            watch(event.xreparent.window);
        } else if (event.type == MapNotify && !event.xmap.override_redirect && result.mapped < 0) {
            result.mapped = since_start();
            if (!damage) watch(event.xmap.window);
        } else if (event.type == damage_event + XDamageNotify && damage) {
            // Marked as seen first: what is drawn while the copy is made comes as a new event.
            XDamageSubtract(display, damage, None, None);
            const double at = since_start();
            std::string bytes = contents(display, window);
            if (bytes.empty()) continue;
            last_drawn = clock_type::now();
            if (copies.empty() || copies.back().bytes != bytes) {
                copies.push_back({at, std::move(bytes)});
            }
        }
    }
    for (const copy& c : copies) {
        if (c.bytes == copies.back().bytes) {
            result.complete = c.at;
            break;
        }
    }
    if (damage) XDamageDestroy(display, damage);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XSync(display, True);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: startup_timer RUNS NORVALE PLAIN_WINDOW\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    int damage_event = 0, damage_error = 0;
    if (!display || !XDamageQueryExtension(display, &damage_event, &damage_error)) {
        std::fprintf(stderr, "startup_timer: no display, or it has no Damage extension\n");
        return 2;
    }
    XSetErrorHandler(ignore_error);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    series mapped, complete;
    // A first run of each warms the caches, as a person's second start would find them.
    time_start(display, damage_event, argv[2]);
    time_start(display, damage_event, argv[3]);
    for (int i = 0; i < runs; ++i) {
        const auto [p, b] = in_turns(
            i, [&] { return time_start(display, damage_event, argv[2]); },
            [&] { return time_start(display, damage_event, argv[3]); });
        if (p.complete < 0 || b.complete < 0) {
            std::fprintf(stderr, "startup_timer: a window never settled\n");
            return 2;
        }
        mapped.add(p.mapped, b.mapped);
        complete.add(p.complete, b.complete);
    }
    const bool met =
        complete.print("start-up to the first complete picture", "plain Qt window") <= 1.05;
    std::printf(" (target at most 1.05)%s\n", met ? "" : "  MISSED");
    mapped.print("start-up to a mapped window", "plain Qt window");
    std::printf(" (told, no target)\n");
    return met ? 0 : 2;
}
