#pragma once

#include "font_builder.h"

// A collection of three members with one strike of H 15 each, complete
// enough for FreeType ('head', 'hhea', 'hmtx' and 'maxp' beside the bitmap
// tables): members 0 and 1 are both named Twin, so that member 1's files
// replace member 0's, with other glyphs ('!' wider than the cell, 'A'
// unmapped) so that a comparison with the wrong member fails; member 2,
// Solo, leaves maxBeforeBL and minAfterBL at 0 as fonttosfnt does.
Bytes twin_collection();

// The tables FreeType needs before it reads a font's embedded bitmaps: head
// (unitsPerEm 1024), hhea, hmtx and maxp, for glyph_count glyphs.
std::vector<Table> freetype_required_tables(unsigned glyph_count);
