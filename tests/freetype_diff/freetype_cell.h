#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "cell_codes.h"
#include "eblc_strikes.h"

using CellBytes = std::array<std::uint8_t, 32>;

// Where an expected cell comes from.
enum class CellSource {
    glyph,         // FreeType's embedded bitmap of the code's glyph
    unassigned,    // code page 932 assigns no character: blank
    unmapped,      // no cmap segment covers the character: blank
    no_image,      // the glyph has no embedded bitmap in this strike: blank
    oracle_error,  // FreeType's answer failed a consistency check: not compared, counted as a failure
};

struct Expected {
    CellSource source;
    CellBytes cell;
    unsigned glyph;
    std::string note;  // what failed, for no_image and oracle_error
    // Which placement paths a glyph cell takes, so that the summary shows
    // what the fonts exercise.
    bool wide = false;     // rows of more than 8 pixels
    bool shifted = false;  // bitmap_left other than 0
    bool cut = false;      // pixels outside the 16 x 15 cell
};

// widthMax, 0, then 15 empty rows.
CellBytes blank_cell(const StrikeInfo& strike);

// The cell of glyph's embedded bitmap in the strike selected on face, set as
// the tool sets a glyph: its lowest row strike.line_bottom below the cell's
// lowest line, its columns from bitmap_left, a deep pixel set from half
// intensity up; the advance is FreeType's. A
// glyph without a bitmap is no_image, a reading that fails the checks
// oracle_error.
Expected glyph_cell(FT_Face face, unsigned glyph, const StrikeInfo& strike);

// The cell of UTF-16 unit (or -1 for a code that code page 932 leaves
// unassigned) in the strike selected on face, through face's charmap;
// cmap_answer is the oracle's own reading of the cmap for unit (a glyph, 0
// included, or -1), which decides what FreeType's glyph 0 stands for.
Expected expected_cell(FT_Face face, const StrikeInfo& strike, int unit, int cmap_answer);

// FreeType's size index of the strike (its available_sizes follow the
// strikes' order, y_ppem in 26.6), or -1.
int size_index_for(FT_Face face, const StrikeInfo& strike);

// The unit a cell's glyph is looked up by: code page 932's, or the other
// Unicode form where the font has no glyph for the first.
int looked_up_unit(FT_Face face, const Code& code);
