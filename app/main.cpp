// norvale: turns a plain text file into an HTML page.
#include "app/batch_convert.h"
#include "app/command_line.h"
#include "app/window_library.h"

#include <QLocale>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    // A conversion from the command line starts nothing of the GUI.
    if (norvale::asks_to_convert(argc, argv)) return norvale::run_batch_command(argc, argv);
    // The locale is looked up only when there is something to say.
    auto japanese = [] { return QLocale::system().language() == QLocale::Japanese; };
    // Options are read before the window system is reached: --help, --version and a wrong
    // option need no display. A start without any (none at all, or a file from a file
    // manager) is a run, and its line is read once the window is built.
    if (norvale::has_options(argc, argv)) {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        const auto given = norvale::read_command_line(arguments, japanese());
        if (given.what != norvale::command_line::action::run) {
            std::fputs(given.output.toLocal8Bit().constData(),
                       given.what == norvale::command_line::action::fail ? stderr : stdout);
            return given.exit_code;
        }
    }
    // A missing display is said in one line, not by Qt's abort.
    if (norvale::missing_display(false)) {
        std::fputs(norvale::missing_display(japanese())->toLocal8Bit().constData(), stderr);
        return 1;
    }
    return norvale::run_window(argc, argv, japanese);
}
