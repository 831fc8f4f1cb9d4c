#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "font_image.h"
#include "glyph_id.h"

// One entry of a strike's indexSubTableArray.
struct SubtableRef {
    std::uint64_t subtable_pos;  // in the file
    std::uint16_t firstGlyphIndex;
    std::uint16_t lastGlyphIndex;
    bool header_read;  // the three fields below are filled on the first lookup
    int indexFormat;
    int imageFormat;
    std::uint32_t imageDataOffset;
};

// How far an index format 4 or 5 subtable's array has been taken in; its
// glyphs' listings are kept per strike.
struct ResolvedArray {
    bool resolved = false;
    bool truncated = false;              // the array runs past the end of the file
    std::uint64_t first_missing_pos = 0; // where the scan would fail for an unlisted glyph
};

constexpr std::uint32_t not_listed = 0xFFFFFFFF;

// The fields of a bitmapSizeTable that decide whether and how a strike is
// drawn.
struct StrikeHeader {
    std::uint8_t widthMax;
    std::uint8_t cell_height;  // (maxBeforeBL - minAfterBL) mod 256
    int minAfterBL;
    int bit_depth;  // bits per pixel: 1, 2, 4 or 8
};

struct Strike {
    StrikeHeader header;
    std::vector<SubtableRef> subtables;
    // The per-glyph tables cover the glyphs from glyph_base that some range holds.
    std::uint16_t glyph_base;
    std::vector<std::int32_t> first_subtable;  // per glyph: first subtable in array order covering it, or -1
    // Per glyph: the pair (index format 4) or array slot (format 5) that a
    // scan of its subtable's array from the start stops at, or not_listed.
    std::vector<std::uint32_t> listing;
    std::vector<ResolvedArray> arrays;  // per subtable
    // The cells of the composite images drawn so far, by the image's place in
    // the file and its format: glyphs that share one composite image are
    // drawn once, however many components it takes.
    std::unordered_map<std::uint64_t, std::array<std::uint8_t, 32>> composite_cells;
};

constexpr int cell_rows = 15;
constexpr int cell_columns = 16;

// numSizes, taken as signed: zero or less means no strikes.
std::int32_t read_num_sizes(const FontImage& font, std::uint64_t location_table);

// Reads bitmapSizeTable k's line metrics and bitDepth.
StrikeHeader read_strike_header(const FontImage& font, std::uint64_t location_table, std::int32_t k);

// Loads bitmapSizeTable k into strike, replacing its previous contents, unless
// the strike is taller than the cell: then false, and strike is untouched.
bool load_strike(const FontImage& font, std::uint64_t location_table, std::int32_t k, Strike& strike);

// Index of the first subtable in array order whose range holds g, or -1.
inline int find_subtable(const Strike& strike, GlyphId g)
{
    // Unsigned, so that glyphs below the base wrap past the end.
    const auto i = static_cast<std::size_t>(static_cast<unsigned>(g - strike.glyph_base));
    return i < strike.first_subtable.size() ? strike.first_subtable[i] : -1;
}
