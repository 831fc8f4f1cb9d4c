#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "font_image.h"

// A glyph of a BDF or PCF font, by its own metrics, and the part of its
// bitmap that can land in a cell of the font's line: rows and columns
// outside it never reach a file, so they are dropped at load, which also
// keeps what a glyph costs bounded by the text or table it comes from.
struct X11Glyph {
    std::int64_t encoding;  // -1 for a glyph without a code
    int width;
    int height;
    int x_offset;   // left column relative to the origin
    int y_offset;   // bottom row relative to the baseline, up positive
    int advance;    // DWIDTH x, characterWidth
    // The kept part: cell_height rows of cell_width pixels from cell row
    // cell_top and column cell_left, rows of whole bytes at bits_pos of the
    // font's bits, leftmost pixel in each byte's top bit.
    int cell_top;
    int cell_left;
    int cell_width;
    int cell_height;
    std::uint64_t bits_pos;
    // Where the rows are not kept apart but drawn from the font's own bitmap
    // (a PCF font whose bytes need no swapping): the whole box instead, rows
    // row_bits apart in the font's bit order, which the drawing clips.
    std::uint64_t row_bits = 0;  // 0: the kept part's whole bytes
    bool lsb_first = false;
};

// The properties the front end reads; a missing one is std::nullopt.
struct X11Properties {
    std::optional<std::string> FONT;
    std::optional<std::string> FAMILY_NAME;
    std::optional<std::string> ADD_STYLE_NAME;
    std::optional<std::string> WEIGHT_NAME;
    std::optional<std::string> SLANT;
    std::optional<std::string> SETWIDTH_NAME;
    std::optional<std::string> CHARSET_REGISTRY;
    std::optional<std::string> CHARSET_ENCODING;
    std::optional<std::int64_t> FONT_ASCENT;
    std::optional<std::int64_t> FONT_DESCENT;
};

struct X11Font {
    X11Properties properties;
    int ascent;   // the declared line
    int descent;
    std::vector<X11Glyph> glyphs;
    FontImage bits;  // every glyph's kept rows, in memory of their own
};

// Where a glyph's rows land: top row ascent - (height + y_offset), left
// column x_offset, as a TrueType glyph is set.
struct GlyphClip {
    int row_first, row_end;        // glyph rows [row_first, row_end) land in the cell
    int column_first, column_end;  // and its columns [column_first, column_end)
    int top, left;                 // cell row and column of glyph row 0, column 0
};
GlyphClip clip_glyph(int ascent, int width, int height, int x_offset, int y_offset);

// Sets the glyph's kept part from its clip, its rows to be appended to bits.
void keep_clip(X11Glyph& glyph, const GlyphClip& clip, std::uint64_t bits_pos);

// Bytes of a kept row.
inline int kept_row_bytes(const X11Glyph& glyph) { return (glyph.cell_width + 7) / 8; }

// An owner for bits collected while loading.
FontImage image_of(std::vector<std::uint8_t> bytes);
