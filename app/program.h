// Joins the subsystems: the main window, its settings file and its palette.
#pragma once

#include <QString>

namespace norvale {

class frm_main;

// Gives window the settings file at settings_path (restored at Load, saved at Unload)
// and the palette dialog behind its colour previews.
void connect_program(frm_main& window, const QString& settings_path);

}  // namespace norvale
