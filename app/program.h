// Joins the subsystems: the main window, its settings file and its palette.
#pragma once

#include "settings/settings_file.h"

#include <QString>

namespace norvale {

class frm_main;

// Gives window the settings file at settings_path (restored at Load, saved at Unload)
// and the palette dialog behind its colour previews. where decides the dialog's folder
// when the file holds none, and whether a missing folder is made for the file.
void connect_program(frm_main& window, const QString& settings_path,
                     settings_location where = built_settings_location());

}  // namespace norvale
