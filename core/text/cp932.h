// Text in code page 932 (Shift_JIS as Windows defines it), the encoding of every file
// the program reads or writes. QString is Unicode text for the window; QByteArray is
// code page 932 as it stands in a file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace norvale {

// Every byte sequence decodes; a byte that starts no character, and a lead byte without
// a fitting trail byte, become U+FFFD (a trail byte below 0x80 is then read again).
QString decode_cp932(QByteArrayView bytes);

// A character code page 932 cannot hold becomes a decimal character reference
// ("&#233;" for é), so an HTML page still shows it; a lone surrogate becomes "&#65533;".
QByteArray encode_cp932_html(const QString& text);

// Whether every character of text has a code page 932 form.
bool fits_cp932(const QString& text);

// The code page 932 form of code point c as Windows writes it: one byte (below 0x100)
// or lead << 8 | trail; 0 when the code page lacks it. U+0000 is byte 0, so ask
// cp932_has() for it.
std::uint16_t cp932_code(char32_t c);
inline bool cp932_has(char32_t c) {
    return c == 0 || cp932_code(c) != 0;
}

// The table behind cp932_code(), indexed by BMP code point, for loops that look up many.
const std::uint16_t* cp932_code_table();
// The other way: the character of each code (one byte, or lead << 8 | trail), 0 for a code
// that is none. Byte 0 is U+0000 all the same.
const std::uint16_t* cp932_char_table();

// Writes the code page 932 form of c, or its reference, at w; returns the end of what it
// wrote. Needs up to 10 bytes of room at w.
char* put_cp932_html(char* w, char32_t c);

// Turns the references "&#N;" of characters that code page 932 lacks back into the
// characters, the inverse of encode_cp932_html for text that was in the window.
QString restore_references(const QString& text);

// Text for a one-line box: each line break (CR LF, CR or LF) becomes one space.
QString one_line(const QString& text);

// Whether b can start a double-byte character.
constexpr bool is_cp932_lead_byte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace norvale
