/*
 * Asks page_opener_seam first and, when it is unset, the desktop's handler for local files.
 */
#include "ui/browser.h"

#include <QDesktopServices>
#include <QUrl>

namespace norvale {

bool open_in_browser(const QString& path) {
    if (page_opener_seam::open) return page_opener_seam::open(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace norvale
