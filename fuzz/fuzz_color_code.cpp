// Colour codes and colour values convert both ways.
#include "core/page/color_code.h"
#include "fuzz_input.h"

#include <QString>

using namespace norvale;
using namespace norvale::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_input input(data, size);
    // Three bytes fill 24 bits, so value lies between 0 and 0xFFFFFF; past the input's end
    // take_byte gives 0, so an empty input tests 0.
    const std::int32_t value =
        input.take_byte() | (input.take_byte() << 8) | (input.take_byte() << 16);
    const QString code = color_to_code(value);
    if (!has_whole_length(code) || code != code.toUpper()) broken("code not six upper-case digits");
    if (code_to_color(code) != value) broken("value does not come back");

    const QString typed = QString::fromUtf8(input.rest());
    const auto converted = code_to_color(typed);
    // Starts from the length check because the loop alone would take an empty text for hex.
    bool hex = has_whole_length(typed);
    for (QChar c : typed)
        hex = hex && QStringLiteral("0123456789abcdefABCDEF").contains(c);
    // Codes come out in upper case, so "ab12cd" must return as "AB12CD".
    if (hex && (!converted || color_to_code(*converted) != typed.toUpper())) {
        broken("well-formed code does not round-trip");
    }
    // Holds for text that is not hex too, should it convert.
    if (converted && (*converted < 0 || *converted > 0xFFFFFF)) broken("value out of range");
    return 0;
}
