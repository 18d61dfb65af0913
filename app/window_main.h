// The window's side of the program, in a library of its own that the executable loads only
// to open the window: a conversion from the command line loads nothing of Qt's GUI.
#pragma once

#include <QtGlobal>

// The name the executable looks the entry up by.
#define NORVALE_WINDOW_ENTRY "norvale_window_main"

extern "C" {
// Opens the window and runs it until it closes; the program's exit status. argc and argv
// are main()'s: the command line was checked by then, and a display is set.
using norvale_window_entry = int (*)(int argc, char** argv);
}
