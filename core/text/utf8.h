// Text for a UTF-8 page: every character written as itself, except the few code points an
// HTML page must not hold.
#pragma once

#include <QByteArray>
#include <QString>

namespace norvale {

// Whether a page should not hold c: NUL, the controls other than tab, line feed and
// carriage return, DEL and the C1 controls, surrogates, the noncharacters, and the private
// use characters, which mean nothing outside the machine that made them (code page 932's
// user-defined characters among them). A form feed is allowed in HTML but not in XML, and
// the HTML checker warns of it, as of private use.
constexpr bool html_forbids(char32_t c) {
    if (c < 0x20) return c != '\t' && c != '\n' && c != '\r';
    if (c < 0x7F) return false;
    return c <= 0x9F || (c >= 0xD800 && c <= 0xF8FF) || (c >= 0xFDD0 && c <= 0xFDEF) ||
           (c & 0xFFFE) == 0xFFFE || c >= 0xF0000;
}

// Writes the UTF-8 form of c (a code point a page may hold) at w; returns the new end.
// Needs up to 4 bytes of room.
inline char* put_utf8(char* w, char32_t c) {
    if (c < 0x80) {
        *w++ = char(c);
    } else if (c < 0x800) {
        *w++ = char(0xC0 | c >> 6);
        *w++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *w++ = char(0xE0 | c >> 12);
        *w++ = char(0x80 | (c >> 6 & 0x3F));
        *w++ = char(0x80 | (c & 0x3F));
    } else {
        *w++ = char(0xF0 | c >> 18);
        *w++ = char(0x80 | (c >> 12 & 0x3F));
        *w++ = char(0x80 | (c >> 6 & 0x3F));
        *w++ = char(0x80 | (c & 0x3F));
    }
    return w;
}

// U+FFFD, for what cannot be read or may not stand in a page.
inline constexpr char utf8_replacement[] = "\xEF\xBF\xBD";

// text in UTF-8 for a page: what a page may not hold (a lone surrogate among them) becomes
// U+FFFD.
QByteArray encode_utf8_html(const QString& text);

}  // namespace norvale
