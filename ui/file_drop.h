#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QDragMoveEvent;
class QMimeData;

namespace norvale {

// The local path of the first file that mime data carries as a link, or nothing when it
// carries none or its first link is no local file (a web address, another machine's).
std::optional<QString> dropped_file(const QMimeData* mime);
// The local paths of every file that mime data carries as a link, in its order; links that
// are no local files are left out.
QStringList dropped_files(const QMimeData* mime);
// Answers a drag that carries links: taken when its first is a local file, refused otherwise.
void answer_link_drag(QDragMoveEvent* event);

}  // namespace norvale
