/*
 * Converts between six-digit hex codes and integers with the byte pairs reversed: the code's first
 * pair is the value's lowest byte.
 */
#include "core/page/color_code.h"

#include <algorithm>

namespace norvale {

namespace {

int hex_digit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}

}  // namespace

std::optional<std::int32_t> code_to_color(const QString& code) {
    const QString head = code.left(2);
    const QString middle = code.mid(2, 2);
    const QString tail = code.right(2);
    // "1A2B3C" is reordered to "3C2B1A" and read as 0x3C2B1A.
    const QString digits = tail + middle + head;  // at most six: the value fits
    std::int32_t value = 0;
    for (QChar c : digits) {
        const int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + d;
    }
    return value;
}

// An empty string passes, and the length is not checked.
bool all_hex_digits(const QString& code) {
    return std::all_of(code.begin(), code.end(), [](QChar c) { return hex_digit(c) >= 0; });
}

QString color_to_code(std::int32_t value) {
    // Padding keeps the pairs aligned: 1 becomes "000001", then "010000"; digits above the lowest
    // six are dropped.
    const QString t = QString::number(value, 16).toUpper().rightJustified(6, u'0').right(6);
    return t.right(2) + t.mid(2, 2) + t.left(2);
}

}  // namespace norvale
