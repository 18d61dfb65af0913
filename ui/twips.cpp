/*
 * Converts twips to pixels at the primary screen's logical DPI, read on each call, or at 96
 * without a screen.
 */
#include "ui/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace norvale {

namespace {
double logical_dpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
}
}  // namespace

int twips(int t) {
    return int(std::lround(t * logical_dpi() / 1440.0));
}

QRect twips_rect(int left, int top, int width, int height) {
    const int x = twips(left), y = twips(top);
    // At 96 dpi, left 10 and width 10 give width 0: both edges round to 1.
    return QRect(x, y, twips(left + width) - x, twips(top + height) - y);
}

}  // namespace norvale
