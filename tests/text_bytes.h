// Texts as the bytes of a file, for the tests of reading them.
#pragma once

#include <QByteArray>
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
