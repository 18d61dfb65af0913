// Times a click's answer as a person gets it: with the window up and drawn, a click on
// 変換を開始します (norvale, with a tiny text given on its command line) or on the bare
// window's button in the same place, to the prompt's window being mapped. Runs both in
// turn, each as many times as asked, and prints the medians, the spread and their ratio.
//
// click_timer RUNS NORVALE TEXT BARE_PROMPT_WINDOW
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include "timing.h"

#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using clock_type = std::chrono::steady_clock;

int ignore_error(Display*, XErrorEvent*) {
    return 0;
}

// The middle of the button, in the window: 480, 5640, 1695 x 495 twips at 96 dpi.
constexpr int button_x = 88, button_y = 392;

// Starts the program, waits until its window is drawn and a moment more, as a person
// looks before clicking, then clicks the button and waits for the next window to be
// mapped; returns the seconds from the click, or a negative number on failure.
double click_to_prompt(Display* display, int damage_event, char* const* command) {
    XSync(display, True);
    const pid_t child = fork();
    if (child == 0) {
        execv(command[0], command);
        _exit(127);
    }
    Window client = 0;
    bool drawn = false;
    while (!drawn) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ReparentNotify && !client) {
            client = event.xreparent.window;
            XDamageCreate(display, client, XDamageReportNonEmpty);
        } else if (event.type == damage_event + XDamageNotify) {
            drawn = true;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Window root = DefaultRootWindow(display);
    int x = 0, y = 0;
    Window under = 0;
    XTranslateCoordinates(display, client, root, button_x, button_y, &x, &y, &under);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XSync(display, True);  // what came before the click is not the answer
    const auto start = clock_type::now();
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    double seconds = -1;
    while (seconds < 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && !event.xmap.override_redirect) {
            seconds = std::chrono::duration<double>(clock_type::now() - start).count();
        }
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XSync(display, True);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: click_timer RUNS NORVALE TEXT BARE_PROMPT_WINDOW\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    int damage_event = 0, damage_error = 0, xtest = 0, major = 0, minor = 0;
    if (!display || !XDamageQueryExtension(display, &damage_event, &damage_error) ||
        !XTestQueryExtension(display, &xtest, &xtest, &major, &minor)) {
        std::fprintf(stderr, "click_timer: no display, or it lacks Damage or XTest\n");
        return 2;
    }
    XSetErrorHandler(ignore_error);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // The page of the last run goes, so that each conversion asks nothing before its end.
    std::string page = argv[3];
    page = page.substr(0, page.rfind('.')) + ".htm";
    char* norvale[] = {argv[2], argv[3], nullptr};
    char* bare[] = {argv[4], nullptr};
    series clicks;
    for (int i = -1; i < runs; ++i) {  // the first pair warms the caches
        std::remove(page.c_str());
        const auto [p, b] = in_turns(
            i, [&] { return click_to_prompt(display, damage_event, norvale); },
            [&] { return click_to_prompt(display, damage_event, bare); });
        if (i >= 0) clicks.add(p, b);
    }
    std::remove(page.c_str());
    const bool met = clicks.print("click to its prompt", "bare Qt window") <= 1.1;
    std::printf(" (target at most 1.1)%s\n", met ? "" : "  MISSED");
    return met ? 0 : 2;
}
