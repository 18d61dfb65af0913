// Joins the subsystems: the main window, its settings file and its palette.
#pragma once

#include "settings/settings_file.h"

#include <QString>
#include <optional>

namespace norvale {

class frm_main;

// Gives window the settings file at settings_path (restored at Load, saved at Unload)
// and the palette dialog behind its colour previews. where decides the dialog's folder
// when the file holds none, and whether a missing folder is made for the file.
void connect_program(frm_main& window, const QString& settings_path,
                     settings_location where = built_settings_location());

// The program's start once the application exists: connects window as above, loads it
// (with file, when given, as the text to convert) and shows it. Nothing is drawn before the
// event loop runs, so its first picture has every control in place.
void start_program(frm_main& window, const QString& settings_path, settings_location where,
                   const std::optional<QString>& file);

}  // namespace norvale
