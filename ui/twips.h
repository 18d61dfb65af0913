#pragma once

#include <QRect>

namespace norvale {

// Twips to device-independent pixels at the screen's logical DPI, 1440 twips an inch:
// at 96 dpi exactly a fifteenth. A rectangle's edges are rounded, not its size, so that
// controls that meet in twips meet in pixels.
int twips(int t);
QRect twips_rect(int left, int top, int width, int height);

}  // namespace norvale
