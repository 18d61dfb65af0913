/*
 * Answers lookups by row and cell, each 1 to 94, in two character sets and two kanji lists. The
 * included tables are unpacked once into flat arrays of 94 * 94 entries, which the four lookups
 * then index directly. A place outside the grid gives 0 or false, as does one left unfilled.
 */
#include "core/text/jis.h"

#include "core/text/cp932.h"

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

constexpr std::uint16_t everyday_table[] = {
#include "core/text/everyday_kanji.inc"
};

constexpr std::uint16_t school_table[] = {
#include "core/text/school_kanji.inc"
};

constexpr int cells = 94 * 94;

struct sets {
    std::array<char16_t, cells> x0208{};
    std::array<char16_t, cells> x0212{};
    std::array<bool, cells> everyday{};
    std::array<bool, cells> school{};

    sets() {
        // Masking each byte drops a leading 8F, so both sets share one formula: B0A1 gives 15 * 94
        // + 0 = 1410. Both bytes must be A1-FE, as nothing checks the index.
        auto place = [](std::uint32_t code) {
            return int((code >> 8 & 0xFF) - 0xA1) * 94 + int((code & 0xFF) - 0xA1);
        };
        for (const code_and_char& e : jis_table)
            (e.code > 0xFFFF ? x0212 : x0208)[place(e.code)] = e.character;
        for (const std::uint16_t code : everyday_table)
            everyday[place(code)] = true;
        for (const std::uint16_t code : school_table)
            school[place(code)] = true;
        // Windows' rows, read through code page 932's code for the same row and cell.
        const std::uint16_t* const cp932 = cp932_char_table();
        for (int row = 1; row <= 94; ++row) {
            if (row != 13 && (row < 89 || row > 92)) continue;
            // Two rows share a lead byte, and leads jump from 9F to E0 after row 62. Odd rows take
            // trails 40-9E without 7F, even rows 9F-FC: row 13, cell 1 is 8740.
            const int lead = (row - 1) / 2 + (row <= 62 ? 0x81 : 0xC1);
            for (int cell = 1; cell <= 94; ++cell) {
                const int trail = row % 2 == 0 ? cell + 0x9E : cell + (cell <= 63 ? 0x3F : 0x40);
                char16_t& c = x0208[(row - 1) * 94 + (cell - 1)];
                // Fills gaps only; a character from jis_table stays.
                if (c == 0) c = cp932[lead << 8 | trail];
            }
        }
    }
};

const sets& table() {
    // Built on the first call; initialization of a local static is thread-safe, and the result is
    // const.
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

bool is_everyday_kanji(int row, int cell) {
    return in_range(row, cell) && table().everyday[(row - 1) * 94 + (cell - 1)];
}

bool is_school_kanji(int row, int cell) {
    return in_range(row, cell) && table().school[(row - 1) * 94 + (cell - 1)];
}

}  // namespace norvale
