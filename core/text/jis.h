// The JIS character sets behind EUC-JP and ISO-2022-JP: JIS X 0208 (kana, level 1 and 2
// kanji, symbols) and JIS X 0212 (supplementary kanji), each 94 rows of 94 cells.
#pragma once

namespace norvale {

// The character at row and cell (both 1 to 94), 0 where the set has none. JIS X 0208's
// row 13 and rows 89 to 92, empty in the standard, hold what Windows puts there (NEC's
// symbols and the NEC-selected IBM kanji), the characters code page 932 has at the same
// place.
char16_t jis0208_char(int row, int cell);
char16_t jis0212_char(int row, int cell);

// Whether JIS X 0208's row and cell is a kanji of everyday use (taught in school).
bool is_everyday_kanji(int row, int cell);
// Whether it is one of those taught in the six years of primary school.
bool is_school_kanji(int row, int cell);

}  // namespace norvale
