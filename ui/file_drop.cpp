#include "ui/file_drop.h"

#include <QDir>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QUrl>

namespace norvale {

std::optional<QString> dropped_file(const QMimeData* mime) {
    if (!mime->hasUrls() || mime->urls().isEmpty()) return std::nullopt;
    const QUrl first = mime->urls().first();
    if (!first.isLocalFile()) return std::nullopt;
    return QDir::toNativeSeparators(first.toLocalFile());
}

void answer_link_drag(QDragMoveEvent* event) {
    if (dropped_file(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

}  // namespace norvale
