#include "app/program.h"

#include "core/convert.h"
#include "picker/dlg_color.h"
#include "settings/settings_file.h"
#include "ui/frm_main.h"

#include <QCoreApplication>
#include <QDir>

namespace norvale {

void connect_program(frm_main& window, const QString& settings_path) {
    window.restore_settings = [settings_path](frm_main& w) {
        read_settings(
            w, settings_path,
            QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QDir::separator());
    };
    // The user asked to quit: a file that cannot be saved is reported, and the
    // program ends all the same.
    window.save_settings = [settings_path](frm_main& w) {
        if (auto error = write_settings(w, settings_path)) {
            w.prompt(file_error_text(*error), prompt_kind::ok_only);
        }
    };
    window.open_color_picker = [](frm_main& w) {
        dlg_color dialog(w, &w);
        dialog.exec();
    };
}

}  // namespace norvale
