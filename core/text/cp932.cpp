/*
 * Converts between Unicode text and code page 932 bytes through two 64K lookup arrays, filled
 * together on first use and only read afterwards. Decoding walks the bytes and looks up one code
 * at a time; encoding walks code points and writes either the code or a decimal character
 * reference. Both arrays use 0 for no entry, so U+0000 is handled apart in each direction.
 * References written by the encoder can be turned back into characters once the text is decoded.
 */
#include "core/text/cp932.h"

#include "core/text/code_points.h"

#include <QRegularExpression>
#include <array>
#include <cstring>

namespace norvale {

namespace {

struct code_and_char {
    std::uint16_t code;
    std::uint16_t character;
};

constexpr code_and_char double_byte_table[] = {
#include "core/text/cp932_table.inc"
};

// Both directions, built once from the table above.
struct tables {
    std::array<std::uint16_t, 0x10000> to_unicode{};  // by code; 0: not a character
    std::array<std::uint16_t, 0x10000> to_code{};     // by character; 0: none

    tables() {
        // Single bytes: ASCII as it is, half-width katakana, and the bytes Windows maps
        // to U+0080 and to private-use characters.
        for (std::uint16_t b = 1; b < 0x80; ++b)
            to_unicode[b] = b;
        for (std::uint16_t b = 0xA1; b <= 0xDF; ++b)
            to_unicode[b] = std::uint16_t(0xFF61 + (b - 0xA1));
        to_unicode[0x80] = 0x0080;
        to_unicode[0xA0] = 0xF8F0;
        to_unicode[0xFD] = 0xF8F1;
        to_unicode[0xFE] = 0xF8F2;
        to_unicode[0xFF] = 0xF8F3;
        for (const code_and_char& e : double_byte_table)
            to_unicode[e.code] = e.character;

        // Where a character has two or three codes, Windows writes the first in code
        // order, except that the NEC-selected rows ED and EE give way to the IBM rows FA
        // to FC (so row 81 wins over row 87, and row 87 over FA).
        for (std::uint32_t code = 1; code < 0x10000; ++code) {
            const std::uint16_t c = to_unicode[code];
            const std::uint32_t lead = code >> 8;
            // Codes come in ascending order, so the first to claim a character keeps it. Rows ED
            // and EE are left to the second pass, which gives them only the characters still
            // without a code.
            if (c == 0 || lead == 0xED || lead == 0xEE || to_code[c] != 0) continue;
            to_code[c] = std::uint16_t(code);
        }
        for (std::uint32_t code = 0xED00; code < 0xEF00; ++code) {
            const std::uint16_t c = to_unicode[code];
            if (c != 0 && to_code[c] == 0) to_code[c] = std::uint16_t(code);
        }
    }
};

const tables& table() {
    // The language guarantees that one thread builds this while others arriving meanwhile wait.
    static const tables t;
    return t;
}

char* put_reference(char* w, char32_t c) {
    char digits[8];
    int n = 0;
    do {
        digits[n++] = char('0' + c % 10);
        c /= 10;
    } while (c != 0);
    *w++ = '&';
    *w++ = '#';
    // The digits were produced last first (233 is stored as 3, 3, 2), so they are written back to
    // front. The largest code point, 1114111, has seven digits; with &, # and ; that makes the 10
    // bytes of room a caller must leave.
    while (n > 0)
        *w++ = digits[--n];
    *w++ = ';';
    return w;
}

bool is_surrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

}  // namespace

const std::uint16_t* cp932_code_table() {
    return table().to_code.data();
}

const std::uint16_t* cp932_char_table() {
    return table().to_unicode.data();
}

std::uint16_t cp932_code(char32_t c) {
    return c < 0x10000 ? table().to_code[c] : 0;
}

char* put_cp932_html(char* w, char32_t c) {
    // cp932_code() gives 0 for U+0000 too, which further down would count as a missing character
    // and come out as a reference.
    if (c == 0) {
        *w++ = 0;
        return w;
    }
    if (is_surrogate(c)) return put_reference(w, 0xFFFD);
    const std::uint16_t code = cp932_code(c);
    if (code == 0) return put_reference(w, c);
    if (code >= 0x100) *w++ = char(code >> 8);
    *w++ = char(code & 0xFF);
    return w;
}

QString decode_cp932(QByteArrayView bytes) {
    const tables& t = table();
    // Each character takes at least one byte and gives one UTF-16 unit, so the byte count is room
    // enough; the excess is cut off at the end.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* w = text.data();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p++;
        if (!is_cp932_lead_byte(b)) {
            *w++ = b == 0 ? QChar(0) : QChar(t.to_unicode[b] != 0 ? t.to_unicode[b] : 0xFFFD);
            continue;
        }
        if (p == end) {
            *w++ = QChar(0xFFFD);
            break;
        }
        const std::uint16_t c = t.to_unicode[b << 8 | *p];
        if (c != 0) {
            ++p;
            *w++ = QChar(c);
        } else {
            *w++ = QChar(0xFFFD);
            if (*p >= 0x80) ++p;  // an ASCII byte after the lead is a character of its own
        }
    }
    text.resize(w - text.constData());
    return text;
}

QByteArray encode_cp932_html(const QString& text) {
    return encode_code_points(text, 10, [](char* w, char32_t c) { return put_cp932_html(w, c); });
}

bool fits_cp932(const QString& text) {
    for (QChar c : text) {
        // A surrogate pair stands for a code point past U+FFFF, which has no code here, so looking
        // at single units is enough.
        if (c.isSurrogate() || !cp932_has(c.unicode())) return false;
    }
    return true;
}

QString restore_references(const QString& text) {
    if (!text.contains(QStringLiteral("&#"))) return text;
    // Seven digits cover every code point and cannot overflow toUInt(); 9999999 still matches and
    // is turned down by the range check.
    static const QRegularExpression reference(QStringLiteral("&#([0-9]{1,7});"));
    QString out;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& m : reference.globalMatch(text)) {
        const char32_t c = m.captured(1).toUInt();
        // The encoder writes characters the code page has as themselves, so a reference to one,
        // such as &#65; for A, did not come from it and stays as text. Since from does not move,
        // the next slice copies it.
        if (c == 0 || c > 0x10FFFF || is_surrogate(c) || cp932_has(c)) continue;
        out += QStringView(text).sliced(from, m.capturedStart() - from);
        out += QString::fromUcs4(&c, 1);
        from = m.capturedEnd();
    }
    out += QStringView(text).sliced(from);
    return out;
}

QString one_line(const QString& text) {
    if (!text.contains(u'\r') && !text.contains(u'\n')) return text;
    QString out = text;
    // The pair must go first: replaced one by one, CR and LF would leave two spaces.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    return out;
}

}  // namespace norvale
