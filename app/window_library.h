// Finding and starting the window's library (app/window_main.h) from the executable.
#pragma once

namespace norvale {

// Loads the window's library from its fixed place next to the executable and runs the window; the
// exit status. When the library cannot be loaded, one line on standard error says why and
// the status is 1. japanese is asked only then.
int run_window(int argc, char** argv, bool (*japanese)());

}  // namespace norvale
