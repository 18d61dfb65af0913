// The settings file, beside the executable or in the user's configuration folder: twelve
// records of "label:value;" in code page 932, one a line.
#pragma once

#include "core/output/file_error.h"
#include "core/convert/main_window_view.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace norvale {

// Where the settings file lives: beside the executable (the portable program, as built by
// default), or in the user's configuration folder (the program installed by a package).
enum class settings_location { beside_program, user_config };

// The location this build was made for.
settings_location built_settings_location();

// Where a program built for built keeps its settings: beside the program in
// program_folder only while it may write them there (a portable program unpacked where
// its user cannot write keeps them in the configuration folder instead).
settings_location usable_settings_location(settings_location built, const QString& program_folder);

// The folder of the executable + "/norvale.ini", or the user's configuration folder +
// "/norvale/norvale.ini" ($XDG_CONFIG_HOME, normally ~/.config).
QString settings_file_path(settings_location where = built_settings_location());

// The folder the file-open dialog starts in when the settings hold none: the program's
// folder, or the user's home folder for an installed program; with its final separator.
QString default_dialog_folder(settings_location where = built_settings_location());

// The file's bytes for the window as it stands.
QByteArray settings_text(const main_window_view& window);

// Replaces the file in one piece; the old one stays when this fails. A missing folder is
// created first when create_folder holds (the configuration folder of a first save).
std::optional<file_error> write_settings(const main_window_view& window, const QString& path,
                                         bool create_folder = false);

// Restores what the file holds into the window; call while mod_main::is_loading holds.
// A missing or unreadable file, and every record that does not fit, change nothing.
// An empty folder record means program_folder.
void read_settings(main_window_view& window, const QString& path, const QString& program_folder);

}  // namespace norvale
