#pragma once

#include <QString>

namespace norvale {

// Whether c separates folders in a path on this platform: '/' everywhere, and '\' as
// well on Windows.
bool is_path_separator(QChar c);

// The path up to and including its last separator, searched for from the second
// character on. A path without one gives its first character, an empty path "".
QString folder_of(const QString& path);

// The proposed page path: the folder, then the name without its last extension, then
// ".htm". A dot at the start of the name does not begin an extension, so "readme" and
// ".profile" both give ".htm". Empty for an empty path.
QString derive_output_path(const QString& path);

}  // namespace norvale
