#pragma once

#include <cstdint>

#include "font_image.h"
#include "strike/glyph_location.h"
#include "strike/strike.h"

constexpr int cell_size = 32;

// The output unit: advance (or widthMax) and a zero byte, then 15 rows as
// little-endian words with the leftmost pixel in bit 15.
struct Cell {
    std::uint8_t bytes[cell_size];
};

void write_cell_header(Cell& cell, std::uint8_t advance);

// Draws a bitmap of width x height pixels of depth bits, its top-left pixel
// on cell row top and column left, pixels outside the cell dropped. The rows
// it reaches must be zero on entry; it stores them whole.
void draw_bits(Cell& cell, const FontImage& font, std::uint64_t bitmap_pos, int width, int height,
               int top, int left, int depth, bool byte_aligned);

// The cell row of a glyph's top row: H - height - (bottom - minAfterBL).
int glyph_top(const GlyphMetrics& glyph, const Strike& strike);

// Places the glyph's rows in the cell: glyph row r on cell row
// H - height - (bottom - minAfterBL) + r, column x on bearingX + x; pixels
// outside the cell are dropped. Rows are w bits each, or whole bytes each when
// byte_aligned, each pixel the strike's bit_depth bits. The cell's rows must be
// zero on entry.
void write_bit_rows(Cell& cell, const FontImage& font, std::uint64_t bitmap_pos,
                    const GlyphMetrics& glyph, const Strike& strike, bool byte_aligned);

// Composes the glyph's cell; an unsupported image format, a damaged
// composite or anything read outside the file ends it through fail, the cell
// then incomplete. Composites locate their components in the strike, hence
// not const.
void compose_glyph_cell(Cell& cell, const FontImage& font, const GlyphImage& image, Strike& strike);

// The cell of a code without an image: widthMax, then nothing drawn.
void compose_blank_cell(Cell& cell, const Strike& strike);
