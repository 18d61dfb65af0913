/*
 * Converts between packed colour values and QColor, and picks greys by measured contrast. Both
 * grey searches walk from a starting colour towards the text colour and stop at the first step
 * that passes: readable_gray tests the plain colour, and readable_gray_text starts from that
 * result and tests the letters as rendered. When no step passes, the text colour is returned even
 * if it falls short of 4.5.
 */
#include "ui/colors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <cmath>

namespace norvale {

namespace {
// Undoes the sRGB curve of each channel before weighting, so black gives 0 and white gives 1.
double luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
}  // namespace

// The order of the colours does not matter. Black on white gives 1.05 / 0.05 = 21, equal colours
// give 1.
double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {
// The first of 21 even steps from from to to that is good enough; to at the latest.
template <class Good>
QColor least_step_towards(const QColor& from, const QColor& to, Good&& good_enough) {
    // Step 0 tries from itself, so a colour that already passes comes back unmixed.
    for (int step = 0; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor mixed =
            QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                             float(from.greenF() + (to.greenF() - from.greenF()) * t),
                             float(from.blueF() + (to.blueF() - from.blueF()) * t));
        if (good_enough(mixed)) return mixed;
    }
    return to;
}
}  // namespace

QColor readable_gray(const QPalette& palette) {
    const QColor back = palette.color(QPalette::Active, QPalette::Window);
    const QColor gray = palette.color(QPalette::Disabled, QPalette::WindowText);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    // The least step towards the text colour that reads well; the text colour itself at
    // the latest.
    return least_step_towards(gray, text,
                              [&](const QColor& c) { return contrast_ratio(c, back) >= 4.5; });
}

namespace {
// The contrast of the pixel of label's text, drawn in colour, that stands out most from
// the background.
double drawn_contrast(const QLabel* label, const QColor& colour, const QColor& back) {
    const QFontMetrics metrics(label->font(), label);
    const qreal ratio = label->devicePixelRatioF();
    // Leaves 2 logical pixels around the text, scaled to device pixels: text 100 wide at ratio 2
    // needs 208.
    QImage image(
        (QSizeF(metrics.horizontalAdvance(label->text()) + 4, metrics.height() + 4) * ratio)
            .toSize(),
        QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    // Drawn at the label's own resolution, so that the letters have its size.
    image.setDotsPerMeterX(qRound(label->logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(label->logicalDpiY() / 0.0254));
    image.fill(back);
    QPainter painter(&image);
    painter.setFont(label->font());
    painter.setPen(colour);
    painter.drawText(QPointF(2, 2 + metrics.ascent()), label->text());
    painter.end();
    // Starts at the lowest possible ratio. An empty text leaves it there, so readable_gray_text
    // ends at the text colour.
    double best = 1.0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, contrast_ratio(image.pixelColor(x, y), back));
    }
    return best;
}
}  // namespace

QColor readable_gray_text(const QLabel* label) {
    const QPalette& palette = label->palette();
    const QColor back = palette.color(QPalette::Active, QPalette::Window);
    const QColor gray = readable_gray(palette);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    // Each step tried draws the text anew.
    return least_step_towards(
        gray, text, [&](const QColor& c) { return drawn_contrast(label, c, back) >= 4.5; });
}

QColor to_qcolor(std::int32_t value) {
    // The system values must be matched before the bytes are split, or 0x80000008 would come out
    // as a red of 8.
    if (value == system_window_text) return QApplication::palette().color(QPalette::WindowText);
    if (value == system_gray_text) return readable_gray(QApplication::palette());
    // Red is the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// Alpha is dropped and the top byte stays 0, so the result never equals a system colour.
std::int32_t qcolor_value(const QColor& color) {
    return color.red() | color.green() << 8 | color.blue() << 16;
}

void set_label_colors(QLabel* label, std::optional<std::int32_t> back,
                      std::optional<std::int32_t> fore) {
    QPalette palette = label->palette();
    if (back) palette.setColor(QPalette::Window, to_qcolor(*back));
    if (fore) palette.setColor(QPalette::WindowText, to_qcolor(*fore));
    label->setPalette(palette);
    // Without this the label would not paint its Window colour.
    label->setAutoFillBackground(true);
}

}  // namespace norvale
