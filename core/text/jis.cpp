#include "core/text/jis.h"

#include <array>
#include <cstdint>

namespace norvale {

namespace {

struct code_and_char {
    std::uint32_t code;  // as EUC-JP writes it: two bytes A1-FE, or 8F and two more
    std::uint16_t character;
};

constexpr code_and_char jis_table[] = {
#include "core/text/jis_table.inc"
};

constexpr int cells = 94 * 94;

struct sets {
    std::array<char16_t, cells> x0208{};
    std::array<char16_t, cells> x0212{};

    sets() {
        for (const code_and_char& e : jis_table) {
            const int at = int((e.code >> 8 & 0xFF) - 0xA1) * 94 + int((e.code & 0xFF) - 0xA1);
            (e.code > 0xFFFF ? x0212 : x0208)[at] = e.character;
        }
    }
};

const sets& table() {
    static const sets s;
    return s;
}

bool in_range(int row, int cell) {
    return row >= 1 && row <= 94 && cell >= 1 && cell <= 94;
}

}  // namespace

char16_t jis0208_char(int row, int cell) {
    return in_range(row, cell) ? table().x0208[(row - 1) * 94 + (cell - 1)] : 0;
}

char16_t jis0212_char(int row, int cell) {
    return in_range(row, cell) ? table().x0212[(row - 1) * 94 + (cell - 1)] : 0;
}

}  // namespace norvale
