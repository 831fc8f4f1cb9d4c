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
