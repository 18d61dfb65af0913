#include "ui/program_identity.h"

#include <QImage>
#include <QPixmap>

namespace norvale {

namespace {
#include "ui/program_icon.inc"
}  // namespace

QIcon program_icon() {
    // Pixels made beforehand: no SVG is drawn and no image decoder is looked for at start
    // (looking loads every image plugin). A window's icon is small (title bar, task bar,
    // switcher); the desktop takes larger ones from the installed theme, and every size
    // here goes to the window manager as the window is mapped.
    QIcon icon;
    for (const auto& picture : program_icon_pictures) {
        const QImage image(reinterpret_cast<const uchar*>(picture.pixels), picture.side,
                           picture.side, picture.side * 4, QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace norvale
