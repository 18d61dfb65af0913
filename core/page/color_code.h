// Colour codes (RRGGBB as typed) and colour values (0x00BBGGRR as painted).
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace norvale {

// Reads a code as the hexadecimal literal "&H00" + last two + middle two + first two
// characters. Codes of other lengths are not refused here: "FFF" gives 0x0FFFFF and ""
// gives 0. Empty when any of those characters is not a hexadecimal digit.
std::optional<std::int32_t> code_to_color(const QString& code);

// The length of a whole code, RRGGBB: the colour boxes preview a code and let the user
// leave the box only at this length.
inline constexpr qsizetype whole_code_length = 6;
inline bool has_whole_length(const QString& code) {
    return code.size() == whole_code_length;
}

// Whether a code may go into the page, whose attribute holds it as typed: only when every
// character of it is a hexadecimal digit. Shorter codes and the empty one pass.
bool all_hex_digits(const QString& code);

// Six upper-case digits RRGGBB for a value in 0..0xFFFFFF.
QString color_to_code(std::int32_t value);

}  // namespace norvale
