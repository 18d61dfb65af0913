// norvale: turns a plain text file into an HTML page.
#include "app/program.h"
#include "settings/settings_file.h"
#include "ui/frm_main.h"
#include "ui/toolkit.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <csignal>

int main(int argc, char** argv) {
    // Qt's own platform options aside, nothing is taken from the command line.
#ifdef Q_OS_UNIX
    // A write past the file-size limit then fails with EFBIG and is reported, instead of
    // ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(norvale::program_id);
    QApplication::setWindowIcon(norvale::program_icon());
    // Qt's own dialogs (the file-open dialog) speak Japanese like the rest of the program,
    // whatever the user's locale.
    QTranslator qt_texts;
    if (qt_texts.load(QStringLiteral("qtbase_ja"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app.installTranslator(&qt_texts);
    }
    norvale::frm_main window;
    const auto where = norvale::usable_settings_location(norvale::built_settings_location(),
                                                         QCoreApplication::applicationDirPath());
    norvale::connect_program(window, norvale::settings_file_path(where), where);
    window.load();
    window.show();
    return app.exec();
}
