// What the program takes from its command line: the text to open, or a request for help or
// the version. Read before the window system is reached, so that --help needs no display.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace norvale {

struct command_line {
    enum class action { run, print_and_exit, fail };
    action what = action::run;
    QString output;               // for print_and_exit and fail: what to print
    int exit_code = 0;            // for print_and_exit and fail
    std::optional<QString> file;  // for run: the text to open, as an absolute path
};

// Reads arguments (arguments[0] is the program). Qt's own options (-platform, -style, …)
// are let through for QApplication. japanese: the usage is written in Japanese.
command_line read_command_line(const QStringList& arguments, bool japanese);

// Whether any of argv[1..argc) is an option (begins with '-'). Without one, the start is a
// run with at most a file, whatever read_command_line makes of it later.
bool has_options(int argc, const char* const* argv);

// Why the program cannot open a window here, in one line, or nothing when it can: on
// X11 and Wayland desktops, a display is needed.
std::optional<QString> missing_display(bool japanese);

}  // namespace norvale
