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

// Six upper-case digits RRGGBB for a value in 0..0xFFFFFF.
QString color_to_code(std::int32_t value);

}  // namespace norvale
