// Times start-up as a person sees it: from starting a program to its first window being
// mapped on the X display ($DISPLAY): the window itself without a window manager, or the
// frame the window manager puts around it. Runs norvale and a bare Qt window in turn, each
// as many times as asked, and prints the medians, the spread and their ratio.
//
// startup_timer RUNS NORVALE BARE_WINDOW
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// Starts program and waits for a window of the root to be mapped; returns the seconds it
// took, or a negative number when the program ended first. The program is ended after.
double time_to_map(Display* display, const char* program) {
    XSync(display, True);  // nothing of an earlier run is left to read
    const auto start = clock_type::now();
    const pid_t child = fork();
    if (child == 0) {
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    double seconds = -1;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && !event.xmap.override_redirect) {
            seconds = std::chrono::duration<double>(clock_type::now() - start).count();
            break;
        }
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XSync(display, True);
    return seconds;
}

struct spread {
    double median, least, most;
};

spread spread_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: startup_timer RUNS NORVALE BARE_WINDOW\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup_timer: no display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    std::vector<double> program, bare, ratio;
    // A first run of each warms the caches, as a person's second start would find them.
    time_to_map(display, argv[2]);
    time_to_map(display, argv[3]);
    for (int i = 0; i < runs; ++i) {
        program.push_back(time_to_map(display, argv[2]));
        bare.push_back(time_to_map(display, argv[3]));
        ratio.push_back(program.back() / bare.back());
    }
    const spread p = spread_of(program), b = spread_of(bare), r = spread_of(ratio);
    const bool met = r.median <= 1.05;
    std::printf("start-up to a mapped window: norvale %.1f ms [%.1f-%.1f], bare Qt window %.1f ms "
                "[%.1f-%.1f], ratio %.3f [%.3f-%.3f] (target at most 1.05)%s\n",
                p.median * 1e3, p.least * 1e3, p.most * 1e3, b.median * 1e3, b.least * 1e3,
                b.most * 1e3, r.median, r.least, r.most, met ? "" : "  MISSED");
    return met ? 0 : 2;
}
