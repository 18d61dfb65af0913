// Times start-up as a person sees it, from starting a program to
//   - its first window being mapped on the X display ($DISPLAY): the window itself without
//     a window manager, or the frame the window manager puts around it;
//   - the first picture drawn into that window (X Damage), which is when its contents
//     appear.
// Runs norvale and a bare Qt window in turn, each as many times as asked, and prints the
// medians, the spread and their ratios. The target is on mapping; the drawing is told.
//
// startup_timer RUNS NORVALE BARE_WINDOW
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include "timing.h"

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// A window may be gone, and its damage record with it, before the record is destroyed.
int ignore_error(Display*, XErrorEvent*) {
    return 0;
}

struct times {
    double mapped = -1, drawn = -1;
};

// Starts program, waits for a window of the root to be mapped and for the first drawing
// into the program's own window; returns the seconds each took. The program is ended after.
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
    Damage damage = 0;
    while (result.mapped < 0 || result.drawn < 0) {
        XEvent event;
        XNextEvent(display, &event);
        // The program's window is watched from when the window manager takes it into its
        // frame, or from its mapping without one: it is drawn only after either.
        if (event.type == ReparentNotify && !damage) {
            damage = XDamageCreate(display, event.xreparent.window, XDamageReportNonEmpty);
        } else if (event.type == MapNotify && !event.xmap.override_redirect && result.mapped < 0) {
            result.mapped = since_start();
            if (!damage) damage = XDamageCreate(display, event.xmap.window, XDamageReportNonEmpty);
        } else if (event.type == damage_event + XDamageNotify && result.drawn < 0) {
            result.drawn = since_start();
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
        std::fprintf(stderr, "usage: startup_timer RUNS NORVALE BARE_WINDOW\n");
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
    series mapped, drawn;
    // A first run of each warms the caches, as a person's second start would find them.
    time_start(display, damage_event, argv[2]);
    time_start(display, damage_event, argv[3]);
    for (int i = 0; i < runs; ++i) {
        const auto [p, b] = in_turns(
            i, [&] { return time_start(display, damage_event, argv[2]); },
            [&] { return time_start(display, damage_event, argv[3]); });
        mapped.add(p.mapped, b.mapped);
        drawn.add(p.drawn, b.drawn);
    }
    const bool met = mapped.print("start-up to a mapped window") <= 1.05;
    std::printf(" (target at most 1.05)%s\n", met ? "" : "  MISSED");
    drawn.print("start-up to its first picture");
    std::printf(" (told, no target: the bare window draws no controls)\n");
    return met ? 0 : 2;
}
