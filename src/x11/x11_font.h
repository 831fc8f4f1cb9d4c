#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "font_image.h"

// A glyph of a BDF or PCF font as every glyph is read: its code, what
// widthMax needs, and where the rest of it is. Its box and rows are read
// only for the glyphs a cell reaches: most of a large font's never are.
struct X11Glyph {
    std::int32_t encoding;  // -1 for a glyph without a code
    std::int32_t advance;   // DWIDTH x (BBX width without it), characterWidth
    // BDF: where its last BBX line before BITMAP starts, 0 for none; PCF:
    // its index in the metrics and bitmap tables.
    std::uint64_t source;
};

// A glyph's box by its own metrics, and where its rows are.
struct GlyphBox {
    int width;
    int height;
    int x_offset;  // left column relative to the origin
    int y_offset;  // bottom row relative to the baseline, up positive
    // BDF: where the line after BITMAP starts, 0 for a glyph without one;
    // PCF: the glyph's bitmap in the font.
    std::uint64_t rows_pos;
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

// One of those properties, for BDF and PCF alike: a string, or a number.
struct PropertyField {
    const char* name;
    std::optional<std::string> X11Properties::*text;     // null for a number
    std::optional<std::int64_t> X11Properties::*number;  // null for a string
};

// The field a property of that name sets, or null for one the front end
// does not read.
const PropertyField* find_property(std::string_view name);

// Where a PCF font's glyphs are: its PCF_METRICS records and PCF_BITMAPS
// offsets and data, each table in its own byte order, and the form its
// format gives the rows.
struct PcfTables {
    std::uint64_t metrics;  // the first record
    std::uint32_t metrics_count;
    bool compressed_metrics;
    bool metrics_msb;
    std::uint64_t offsets;  // the first bitmap offset
    bool bitmaps_msb;
    std::uint64_t data;     // the bitmap data
    int pad;                // rows padded to 1, 2, 4 or 8 bytes
    int unit;               // the scan unit's bytes
    bool msb_bits;          // leftmost pixel in each byte's top bit
    bool swap;              // bytes swapped within scan units, the byte order not being the bit order
};

struct X11Font {
    X11Properties properties;
    int ascent;   // the declared line
    int descent;
    std::vector<X11Glyph> glyphs;
    FontImage source;              // the bytes the glyphs are read from
    std::optional<PcfTables> pcf;  // none for a BDF font
    bool text_has_cr = false;      // BDF: whether a CR ends any line
};

// Where a glyph's rows land on a line ascent rows above the baseline: top
// row ascent - (height + y_offset), left column x_offset, as a TrueType
// glyph is set.
struct GlyphClip {
    int row_first, row_end;        // glyph rows [row_first, row_end) land in the cell
    int column_first, column_end;  // and its columns [column_first, column_end)
    int top, left;                 // cell row and column of glyph row 0, column 0
};
GlyphClip clip_glyph(int ascent, const GlyphBox& box);

// The part of a glyph's bitmap that can land in a cell: rows and columns
// outside it never reach a file, so only this part is kept, which also
// keeps what a glyph costs bounded by the text or table it comes from.
struct KeptGlyph {
    int advance;
    // cell_height rows of cell_width pixels from cell row cell_top and
    // column cell_left, rows of whole bytes at bits_pos of the kept bits,
    // leftmost pixel in each byte's top bit.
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

// The kept parts of some of a font's glyphs, and the bits they are drawn from.
struct KeptGlyphs {
    std::vector<KeptGlyph> glyphs;
    FontImage bits;
};

// The kept part of a glyph from its clip, its rows to be appended at bits_pos.
KeptGlyph kept_part(int advance, const GlyphClip& clip, std::uint64_t bits_pos);

// Bytes of a kept row.
inline int kept_row_bytes(const KeptGlyph& glyph) { return (glyph.cell_width + 7) / 8; }

// An owner for bits collected while keeping.
FontImage image_of(std::vector<std::uint8_t> bytes);
