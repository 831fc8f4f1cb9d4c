#pragma once

#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "eblc_strikes.h"
#include "unicode_cmap.h"

// What the FreeType oracle and the fuzz target that compares with it share:
// FreeType itself and the cells of the A and J files.

struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct LibraryCloser {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
using Face = std::unique_ptr<FT_FaceRec_, FaceCloser>;
using Library = std::unique_ptr<FT_LibraryRec_, LibraryCloser>;

// FreeType, or null after saying it would not start.
Library open_freetype();

// One cell of a kelmu file: what it stands for, for the reports.
struct Code {
    std::string label;
    int unit;  // UTF-16 unit from code page 932, or -1
    int j1 = 0, j2 = 0;  // JIS X 0208 row and column in the J file, else 0
    int byte = 0;        // the single byte in the A file, else 0
};

// The other Unicode form of the cell's code page 932 character, for the
// eight characters many fonts name otherwise (U+301C for U+FF5E, ...), or
// -1: the cell takes it where the font has no glyph for the first.
int other_unicode_form(const Code& code);

// The glyph the converter's rule gives the cell through the font's cmap, as
// the oracle reads it: code page 932's Unicode, or the other form where the
// first gives nothing drawn; -1 for none.
int cell_glyph(const UnicodeCmap& cmap, const Code& code);

std::vector<Code> a_file_codes();  // 159 cells
std::vector<Code> j_file_codes();  // 94 x 94 cells

std::string hex(unsigned value, int digits);
std::string show_cell(const std::uint8_t* cell);

// The tool's name for a strike's A or J file.
std::string kelmu_file_name(const std::string& prefix, const StrikeInfo& strike, char kind);
