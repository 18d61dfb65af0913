/*
 * Turns the links in drag and drop data into native local paths, and answers a drag by the same
 * test that dropped_file applies.
 */
#include "ui/file_drop.h"

#include <QDir>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QUrl>

namespace norvale {

std::optional<QString> dropped_file(const QMimeData* mime) {
    if (!mime->hasUrls() || mime->urls().isEmpty()) return std::nullopt;
    const QUrl first = mime->urls().first();
    // Only the first link counts here: a web address before a local file gives nothing, while
    // dropped_files still returns that file.
    if (!first.isLocalFile()) return std::nullopt;
    return QDir::toNativeSeparators(first.toLocalFile());
}

QStringList dropped_files(const QMimeData* mime) {
    QStringList paths;
    if (!mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) paths << QDir::toNativeSeparators(url.toLocalFile());
    }
    return paths;
}

void answer_link_drag(QDragMoveEvent* event) {
    if (dropped_file(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

}  // namespace norvale
