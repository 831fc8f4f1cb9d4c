#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cell_codes.h"
#include "freetype_cell.h"

// FreeType's reading of a PCF or BDF font as the cells of its strike: the
// glyph FreeType gives for the cell's code in the font's one charmap (JIS X
// 0208 row and column, the JIS X 0201 byte, or code page 932's Unicode for
// an ISO10646-1, ISO8859-1 or ISO646 font), its rows ascender - bitmap_top
// down the cell, its columns at its left bearing, its advance FreeType's; a
// code without a glyph gives the blank cell of the widest advance among
// FreeType's glyphs. A J cell without a glyph of its own that code page 932
// reads as the character of a JIS X 0208 code takes that code's glyph in a
// JIS font, and a cell whose code page 932 character has no glyph its other
// Unicode form's in a Unicode font.

enum class X11Rule { jis_x0208, jis_x0201, unicode };

struct X11Oracle {
    FT_Face face = nullptr;
    X11Rule rule = X11Rule::unicode;
    int last_unicode = 0xFFFF;
    std::string charset;  // CHARSET_REGISTRY-CHARSET_ENCODING, lower case
    StrikeInfo strike{};
    // Set for a line taller than the cell: the rows the reached glyphs' ink
    // spans (0 for none); where they fit, strike is their line.
    std::optional<int> ink_rows;
};

// Sets up the oracle for face, the size selected; returns what keeps it
// from reading the font, or "".
std::string open_x11_oracle(FT_Face face, const std::vector<Code>& a_codes, const std::vector<Code>& j_codes,
                            X11Oracle& o);

// The JIS X 0208 code (rows 1-8, 16-84) that code page 932 reads as the same
// character as the cell, for a cell outside those rows, or -1.
int jis_twin(const Code& code);

// The font's own codes the cell is looked up by: its own, then the JIS twin
// or other Unicode form where it has one; -1 for none.
std::pair<int, int> x11_oracle_codes(const X11Oracle& o, const Code& code);

// The glyph FreeType gives for the cell, or 0 for none; twin, where given,
// is set when the glyph is a JIS twin's or another Unicode form's.
unsigned x11_oracle_glyph(const X11Oracle& o, const Code& code, bool* twin = nullptr);

Expected x11_oracle_cell(const X11Oracle& o, const Code& code, bool* twin = nullptr);
