// norvale: turns a plain text file into an HTML page.
#include "app/program.h"
#include "settings/settings_file.h"
#include "ui/frm_main.h"
#include "ui/toolkit.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char** argv) {
    // Qt's own platform options aside, nothing is taken from the command line.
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
    norvale::connect_program(window, norvale::settings_file_path());
    window.load();
    window.show();
    return app.exec();
}
