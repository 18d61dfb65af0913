// What the program is called and how it looks on the desktop.
#pragma once

#include <QIcon>
#include <QString>

namespace norvale {

inline const QString program_title = QStringLiteral("norvale");
// The one name of the program on the desktop: its desktop entry, icon and metadata.
inline const QString program_id = QStringLiteral("org.norvale.norvale");

// The program's icon at the sizes a window's icon is shown at, from pixels made beforehand
// (ui/program_icon.inc, by tools/make_icons): nothing is drawn or decoded at start.
QIcon program_icon();

}  // namespace norvale
