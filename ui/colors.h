// Colour values as the window shows them, and a grey text that stays readable.
#pragma once

#include <QColor>
#include <cstdint>
#include <optional>

class QLabel;
class QPalette;

namespace norvale {

// A colour value (0x00BBGGRR), or a system colour (top bit set) from the palette.
QColor to_qcolor(std::int32_t value);
// The colour value of an RGB colour.
std::int32_t qcolor_value(const QColor& color);
inline constexpr std::int32_t system_window_text = std::int32_t(0x80000008u);
inline constexpr std::int32_t system_gray_text = std::int32_t(0x80000011u);

// The grey text colour: the palette's disabled text colour, darkened or lightened towards
// the text colour until it reads at a contrast of 4.5 to 1 on the window background.
QColor readable_gray(const QPalette& palette);
// The grey for label's text: readable_gray, darkened further towards the text colour until
// the darkest pixel of its letters as drawn reads at 4.5 to 1 on the window background
// (small letters are drawn lighter than their colour).
QColor readable_gray_text(const QLabel* label);
// The contrast ratio of two colours as the web's accessibility guidelines define it.
double contrast_ratio(const QColor& a, const QColor& b);

// Gives a label the colours of a preview: background and text as colour values.
void set_label_colors(QLabel* label, std::optional<std::int32_t> back,
                      std::optional<std::int32_t> fore);

}  // namespace norvale
