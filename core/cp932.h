// Text in code page 932 (Shift_JIS as Windows defines it), the encoding of every file
// the program reads or writes. QString is Unicode text for the window; QByteArray is
// code page 932 as it stands in a file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace norvale {

QString decode_cp932(QByteArrayView bytes);

// A character code page 932 cannot hold becomes a decimal character reference
// ("&#233;" for é), so an HTML page still shows it.
QByteArray encode_cp932_html(const QString& text);

// Whether every character of text has a code page 932 form.
bool fits_cp932(const QString& text);

// Whether b can start a double-byte character.
constexpr bool is_cp932_lead_byte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace norvale
