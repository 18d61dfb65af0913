#include "app/window_main.h"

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

extern "C" Q_DECL_EXPORT int norvale_window_main(int argc, char** argv) {
#ifdef Q_OS_UNIX
    // A write past the file-size limit then fails with EFBIG and is reported, instead of
    // ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // A display that is named but cannot be used (no server there, no plugin for it) is
    // said in one line. The locale is looked up only when there is something to say.
    norvale::display_check reaching(
        [] { return QLocale::system().language() == QLocale::Japanese; });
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
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto given = norvale::read_command_line(arguments, false);
    norvale::start_program(window, norvale::settings_file_path(where), where, given.file);
    // Pages a stopped write left half written are told as soon as the window takes input.
    QTimer::singleShot(0, &window, [&window] { window.offer_left_backups(); });
    return app.exec();
}
