#pragma once

#include "font_builder.h"

// Fonts that map every code of both files, built with the test font builder.
struct BenchFont {
    const char* name;
    Bytes bytes;
    int strikes;  // usable strikes, each giving an A and a J file
};

// All of JIS X 0208 and the A file's codes mapped; 6 strikes of H 10 to 15,
// and one whose line is 18 rows but whose glyphs fit in 15; contiguous cmap
// segments; index formats 1 and 3; image format 2.
BenchFont typical_font();
// The same glyphs through one cmap segment per code using idRangeOffset, one
// index subtable per 16 glyphs of index formats 4 and 5 whose glyph arrays
// are long, and image formats 7 and 5.
BenchFont worst_font();
// The typical layout with 40 usable strikes.
BenchFont many_font();
// The typical font with two strikes after it whose glyphs fill lines of 16
// and 24 rows: measured, then passed over. strikes counts the 7 converted.
BenchFont tall_font();
// The tall font's strikes through one cmap segment per code (idRangeOffset).
BenchFont segments_font();
