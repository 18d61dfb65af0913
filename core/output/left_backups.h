// Pages that were being written over in place when the program stopped (killed, or the
// machine went down): their old bytes are in a named backup, and the page may be torn.
// Core finds them and puts one back when asked; the window does the asking.
#pragma once

#include "core/output/safe_output.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace norvale {

// Beside each backup stands a note, the backup's name with this ending, holding the page's
// path and the size of its old bytes. It is on disk before the backup is made and removed
// after it: a backup as long as its note says holds the whole old page, and a shorter one
// (or none) was stopped before the page was touched.
inline const QString page_note_ending = QStringLiteral(".page");

struct left_backup {
    QString page;    // the page that may be half written
    QString backup;  // where its old bytes are: the first backup made of it
    // Backups of the same page made after that one (a later write in place that stopped
    // too, a putting back that stopped): they hold what the page was then, no old page.
    QStringList later;
};

// The backups in folder whose page was left half written, by page. A page that holds the
// same bytes as its backup is whole: that backup is removed, and not told. A page that a
// program is writing over just now is neither told nor touched.
QList<left_backup> left_backups(const QString& folder = backup_folder());

// Whether a program is writing over the page at path in place just now (it holds the
// page's lock).
bool being_written_in_place(const QString& path);

// The one of left for the page at path (links followed), if any.
std::optional<left_backup> left_backup_for(const QList<left_backup>& left, const QString& path);

// Puts the old page back at its path, whole, as any page is written; then removes its
// backups. A failure (or a stop) leaves the backup, so that it can be put back later.
std::optional<file_error> put_back(const left_backup& left, output_hooks hooks = {});

}  // namespace norvale
