#pragma once

#include <cstdint>
#include <cstdio>

#include "font_image.h"
#include "glyph_location.h"
#include "strike.h"

constexpr int cell_size = 32;

// The output unit: advance (or widthMax) and a zero byte, then 15 rows as
// little-endian words with the leftmost pixel in bit 15.
struct Cell {
    std::uint8_t bytes[cell_size];
};

void write_cell_header(Cell& cell, std::uint8_t advance);

// Places the glyph's rows in the cell: glyph row r on cell row
// H - height - (bottom - minAfterBL) + r, column x on bearingX + x; pixels
// outside the cell are dropped. Rows are w bits each, or whole bytes each when
// byte_aligned. The cell's rows must be zero on entry.
void write_bit_rows(Cell& cell, const FontImage& font, std::uint64_t bitmap_pos,
                    const GlyphMetrics& glyph, const Strike& strike, bool byte_aligned);

// Composes the glyph's cell and writes it; an unsupported image format ends
// the run before anything of the cell is written.
void write_glyph_cell(std::FILE* file, const FontImage& font, const GlyphImage& image,
                      const Strike& strike);

void write_blank_cell(std::FILE* file, const Strike& strike);

void put_cell(std::FILE* file, const Cell& cell);
