#pragma once

#include <cstdint>
#include <optional>

#include "cells/cell.h"
#include "font_image.h"
#include "sfnt/glyph_location.h"
#include "sfnt/strike.h"

// Where a strike's cells are drawn: row 0 stands ascent rows above the
// baseline; code without an image gets widthMax.
struct CellLine {
    int ascent;
    std::uint8_t widthMax;
};

// The line a strike's own metrics give.
inline CellLine strike_line(const Strike& strike)
{
    return {strike.header.cell_height + strike.header.minAfterBL, strike.header.widthMax};
}

// Composes the glyph's cell; an unsupported image format, a damaged
// composite or anything read outside the file ends it through fail, the cell
// then incomplete.
void compose_glyph_cell(Cell& cell, StrikeView& view, const GlyphImage& image, const CellLine& line);

// The cell of glyph g: its image, or a blank cell when it has none.
void compose_code_cell(Cell& cell, StrikeView& view, GlyphId g, const CellLine& line);

// The same on the strike's own line, with a cache of their own: for a glyph
// or two at a time.
void compose_glyph_cell(Cell& cell, const FontImage& font, const GlyphImage& image, const Strike& strike);
void compose_code_cell(Cell& cell, const FontImage& font, const Strike& strike, std::uint64_t bitmap_data, GlyphId g);

// The rows a glyph's image spans above the baseline: from top (its
// bearingY) down to bottom, exclusive; for a composite, its own box. Fails as
// composing the image would on its metrics. Nothing when the image has no
// ink.
struct InkRows {
    int top;
    int bottom;
};
std::optional<InkRows> ink_rows_of(const FontImage& font, const GlyphImage& image);

inline void compose_blank_cell(Cell& cell, const Strike& strike)
{
    compose_blank_cell(cell, strike.header.widthMax);
}
