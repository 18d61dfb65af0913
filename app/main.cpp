// norvale: turns a plain text file into an HTML page.
#include "app/batch_convert.h"
#include "app/command_line.h"
#include "app/display_check.h"
#include "app/program.h"
#include "settings/settings_file.h"
#include "ui/frm_main.h"
#include "ui/program_identity.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    // A conversion from the command line starts nothing of the GUI.
    if (norvale::asks_to_convert(argc, argv)) return norvale::run_batch_command(argc, argv);
    // Options are read before the window system is reached: --help, --version and a wrong
    // option need no display. A start without any (none at all, or a file from a file
    // manager) is a run, and its line is read once the window is built.
    auto arguments = [&] {
        QStringList list;
        for (int i = 0; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    };
    // The locale is looked up only when there is something to say.
    auto japanese = [] { return QLocale::system().language() == QLocale::Japanese; };
    std::optional<norvale::command_line> given;
    if (norvale::has_options(argc, argv)) {
        given = norvale::read_command_line(arguments(), japanese());
        if (given->what != norvale::command_line::action::run) {
            std::fputs(given->output.toLocal8Bit().constData(),
                       given->what == norvale::command_line::action::fail ? stderr : stdout);
            return given->exit_code;
        }
    }
    // A missing display is said in one line, not by Qt's abort.
    if (norvale::missing_display(false)) {
        std::fputs(norvale::missing_display(japanese())->toLocal8Bit().constData(), stderr);
        return 1;
    }
#ifdef Q_OS_UNIX
    // A write past the file-size limit then fails with EFBIG and is reported, instead of
    // ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // A display that is named but cannot be used (no server there, no plugin for it) is
    // said in one line too.
    norvale::display_check reaching(japanese);
    QApplication app(argc, argv);
    reaching.done();
    QGuiApplication::setDesktopFileName(norvale::program_id);
    norvale::frm_main window;
    // Its dialogs and prompts take the window's icon.
    QApplication::setWindowIcon(window.windowIcon());
    // Qt's own dialogs (the file-open dialog) speak Japanese like the rest of the program,
    // whatever the user's locale.
    QTranslator qt_texts;
    if (qt_texts.load(QStringLiteral("qtbase_ja"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app.installTranslator(&qt_texts);
    }
    const auto where = norvale::usable_settings_location(norvale::built_settings_location(),
                                                         QCoreApplication::applicationDirPath());
    if (!given) given = norvale::read_command_line(arguments(), false);
    norvale::start_program(window, norvale::settings_file_path(where), where, given->file);
    // Pages a stopped write left half written are told as soon as the window takes input.
    QTimer::singleShot(0, &window, [&window] { window.offer_left_backups(); });
    return app.exec();
}
