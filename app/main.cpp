// norvale: turns a plain text file into an HTML page.
#include "app/program.h"
#include "settings/settings_file.h"
#include "ui/frm_main.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Qt's own platform options aside, nothing is taken from the command line.
    QApplication app(argc, argv);
    norvale::frm_main window;
    norvale::connect_program(window, norvale::settings_file_path());
    window.load();
    window.show();
    return app.exec();
}
