// Texts as the bytes of a file, for the tests of reading them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// text in UTF-16, little- or big-endian, without a byte-order mark.
inline QByteArray utf16(const QString& text, bool big_endian) {
    QByteArray out;
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(big_endian ? hi : lo).append(big_endian ? lo : hi);
    }
    return out;
}

// text in UTF-32, little- or big-endian, without a byte-order mark.
inline QByteArray utf32(const QString& text, bool big_endian) {
    QByteArray out;
    for (const char32_t c : text.toUcs4()) {
        for (int i = 0; i < 4; ++i)
            out.append(char(c >> (big_endian ? 24 - 8 * i : 8 * i)));
    }
    return out;
}
