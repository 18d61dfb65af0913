// The settings file beside the executable: ten records of "label:value;" in code page
// 932, one a line.
#pragma once

#include "core/file_error.h"
#include "core/main_window_view.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace norvale {

// The folder of the executable + "/norvale.ini".
QString settings_file_path();

// The file's bytes for the window as it stands.
QByteArray settings_text(const main_window_view& window);

// Replaces the file in one piece; the old one stays when this fails.
std::optional<file_error> write_settings(const main_window_view& window, const QString& path);

// Restores what the file holds into the window; call while mod_main::is_loading holds.
// A missing or unreadable file, and every record that does not fit, change nothing.
// An empty folder record means program_folder.
void read_settings(main_window_view& window, const QString& path, const QString& program_folder);

}  // namespace norvale
