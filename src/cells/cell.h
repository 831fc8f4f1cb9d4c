#pragma once

#include <cstdint>

#include "cell_layout.h"

// One cell as it stands in a file.
struct Cell {
    std::uint8_t bytes[cell_size];
};
static_assert(sizeof(Cell) == cell_size, "a strike's cells are its files' bytes");

inline void write_cell_header(Cell& cell, std::uint8_t advance)
{
    cell.bytes[0] = advance;
    cell.bytes[1] = 0;
}

// The cell of a code without a glyph: widthMax, then nothing drawn.
inline void compose_blank_cell(Cell& cell, std::uint8_t widthMax)
{
    cell = Cell{};
    write_cell_header(cell, widthMax);
}
