#pragma once

#include <cstdint>

// The code of a cell: a single byte (j1 = 0, the byte in j2), or a JIS X 0208
// row and column.
struct CellCode {
    int j1;
    int j2;
};

struct ShiftJis {
    std::uint8_t lead;
    std::uint8_t trail;
};

// Cell n of a strike in file order: the A file's, then the J file's.
CellCode code_of_cell(int cell);

ShiftJis jis_to_shift_jis(int j1, int j2);

// The UTF-16 unit that code page 932 reads for the code, or -1 where it
// reads none.
int cp932_unit_of(CellCode code);

// Eight characters have two Unicode forms, and code page 932 names one of
// them where JIS, and many fonts, name the other (U+301C for its U+FF5E, and
// so on): the other form of the character code page 932 reads as unit, or
// -1 for every unit but those eight. By character, not by cell: code page
// 932 reads U+FFE2 at J 0x224C and again at 0x7C7B.
int other_form_unit(int unit);

// The JIS X 0208 code whose glyph a J cell without a glyph of its own takes:
// code page 932 reads the cell as a character that a JIS X 0208 code has
// (the symbols of row 0x2D repeating row 0x22, and U+FFE2 at 0x7C7B). -1
// for any other cell.
int jis_x0208_twin_of(CellCode cell);
