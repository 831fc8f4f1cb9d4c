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

// Header byte 1 is 0 in every file. While the pipeline composes, the cell of
// a code without a glyph carries no_glyph_mark there instead, since its bytes
// are otherwise those of a glyph drawn empty at widthMax (a monospaced font's
// space, U+3000) and the page tells the two apart. The writer notes and
// clears the mark before the cell goes out; composing elsewhere leaves 0.
constexpr std::uint8_t no_glyph_mark = 1;
inline thread_local bool marking_no_glyph = false;

// Marks for as long as it lives, on this thread.
struct MarkingNoGlyph {
    bool was = marking_no_glyph;
    MarkingNoGlyph() { marking_no_glyph = true; }
    MarkingNoGlyph(const MarkingNoGlyph&) = delete;
    MarkingNoGlyph& operator=(const MarkingNoGlyph&) = delete;
    ~MarkingNoGlyph() { marking_no_glyph = was; }
};

// The cell of a code without a glyph: widthMax, then nothing drawn.
inline void compose_blank_cell(Cell& cell, std::uint8_t widthMax)
{
    cell = Cell{};
    write_cell_header(cell, widthMax);
    if (marking_no_glyph) cell.bytes[1] = no_glyph_mark;
}
