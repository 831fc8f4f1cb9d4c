#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "cell_layout.h"
#include "font_image.h"
#include "glyph_id.h"

// One entry of a strike's indexSubTableArray.
struct SubtableRef {
    std::uint64_t subtable_pos;  // in the file
    std::uint16_t firstGlyphIndex;
    std::uint16_t lastGlyphIndex;
    // The header's three fields, read as the strike loads. A header that runs
    // off the file is read again at each lookup, which then fails on the
    // field that is cut, as the cells before it are made.
    bool header_read;
    int indexFormat;
    int imageFormat;
    std::uint32_t imageDataOffset;
};

// The fields of a bitmapSizeTable that decide whether and how a strike is
// drawn.
struct StrikeHeader {
    std::uint8_t widthMax;
    std::uint8_t cell_height;  // (maxBeforeBL - minAfterBL) mod 256
    int minAfterBL;
    int bit_depth;  // bits per pixel: 1, 2, 4 or 8
    int ppemY;      // 0 where the record is cut short before it
};

// A strike's index, as loaded: never changed after, so that threads share it.
struct Strike {
    StrikeHeader header;
    std::vector<SubtableRef> subtables;
    // The per-glyph table covers the glyphs from glyph_base that some range holds.
    std::uint16_t glyph_base;
    std::vector<std::int32_t> first_subtable;  // per glyph: first subtable in array order covering it, or -1
};

// How far an index format 4 or 5 subtable's array has been taken in.
struct ResolvedArray {
    bool resolved = false;
    bool truncated = false;              // the array runs past the end of the file
    std::uint64_t first_missing_pos = 0; // where the scan would fail for an unlisted glyph
};

constexpr std::uint32_t not_listed = 0xFFFFFFFF;

// What one thread learns of a strike as it looks glyphs up: its own, so that
// lookups need no lock.
struct StrikeCache {
    // Per glyph of first_subtable: the pair (index format 4) or array slot
    // (format 5) that a scan of its subtable's array from the start stops
    // at, or not_listed; sized at the first array resolved.
    std::vector<std::uint32_t> listing;
    std::vector<ResolvedArray> arrays;  // per subtable, likewise
    // The cells of the composite images drawn so far, by the image's place in
    // the file and its format: glyphs that share one composite image are
    // drawn once, however many components it takes.
    std::unordered_map<std::uint64_t, std::array<std::uint8_t, cell_size>> composite_cells;
};

// numSizes, taken as signed: zero or less means no strikes.
std::int32_t read_num_sizes(const FontImage& font, std::uint64_t location_table);

// Reads bitmapSizeTable k's line metrics and bitDepth.
StrikeHeader read_strike_header(const FontImage& font, std::uint64_t location_table, std::int32_t k);

// Reads the subtable's header; ends the run on a field outside the file.
void read_subtable_header(const FontImage& font, SubtableRef& subtable);

// Loads bitmapSizeTable k into strike, replacing its previous contents, unless
// the strike is taller than the cell and tall ones are not wanted: then false,
// and strike is untouched.
bool load_strike(const FontImage& font, std::uint64_t location_table, std::int32_t k, Strike& strike,
                 bool even_tall = false);

// Index of the first subtable in array order whose range holds g, or -1.
inline int find_subtable(const Strike& strike, GlyphId g)
{
    // Unsigned, so that glyphs below the base wrap past the end.
    const auto i = static_cast<std::size_t>(static_cast<unsigned>(g - strike.glyph_base));
    return i < strike.first_subtable.size() ? strike.first_subtable[i] : -1;
}
