#include "app/program.h"

#include "core/convert/messages.h"
#include "picker/dlg_color.h"
#include "settings/settings_file.h"
#include "ui/frm_main.h"

namespace norvale {

void connect_program(frm_main& window, const QString& settings_path, settings_location where) {
    window.restore_settings = [settings_path, where](frm_main& w) {
        read_settings(w, settings_path, default_dialog_folder(where));
    };
    // The user asked to quit: a file that cannot be saved is reported, and the
    // program ends all the same.
    window.save_settings = [settings_path, where](frm_main& w) {
        const bool create_folder = where == settings_location::user_config;
        if (auto error = write_settings(w, settings_path, create_folder)) {
            w.prompt(file_error_text(*error), prompt_kind::ok_only);
        }
    };
    window.open_color_picker = [](frm_main& w) {
        dlg_color dialog(w, &w);
        dialog.exec();
        // Back to the window, as after a prompt: a busy window manager may leave none active.
        w.activateWindow();
    };
}

void start_program(frm_main& window, const QString& settings_path, settings_location where,
                   const std::optional<QString>& file) {
    connect_program(window, settings_path, where);
    window.load();
    if (file) window.open_text(*file);
    window.show();
}

}  // namespace norvale
