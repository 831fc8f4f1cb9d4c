#pragma once

// Free functions that assemble sfnt bytes field by field, so that a test can
// make exactly the font (good or broken) that shows a behaviour.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

void put_u8(Bytes& b, unsigned v);
void put_i8(Bytes& b, int v);
void put_u16(Bytes& b, unsigned v);
void put_u32(Bytes& b, std::uint32_t v);
void put_tag(Bytes& b, const char* tag);  // four bytes
void put_bytes(Bytes& b, const Bytes& more);
void pad_to_4(Bytes& b);
void patch_u8(Bytes& b, std::size_t pos, unsigned v);
void patch_u16(Bytes& b, std::size_t pos, unsigned v);
void patch_u32(Bytes& b, std::size_t pos, std::uint32_t v);
std::uint32_t get_u32(const Bytes& b, std::size_t pos);

struct Table {
    std::string tag;  // four bytes, taken as they stand
    Bytes data;
};

// The directory lists the tables in the order given, each at a 4-byte aligned
// offset after the directory. Record i lies at table_record_pos(i).
Bytes build_sfnt(std::uint32_t version, const std::vector<Table>& tables);
constexpr std::size_t table_record_pos(std::size_t i) { return 12 + 16 * i; }
std::uint32_t table_offset(const Bytes& font, std::size_t i);

// --- 'cmap' ---
struct CmapSegment {
    std::uint16_t startCode;
    std::uint16_t endCode;
    std::uint16_t idDelta;
    std::uint16_t idRangeOffset;
};
// A format 4 subtable with the segments as given (their order kept) and the
// glyphIdArray after them.
Bytes cmap_format4(const std::vector<CmapSegment>& segments, const std::vector<std::uint16_t>& glyphIdArray = {});
// One segment per code (sorted), then the closing 0xFFFF segment.
Bytes cmap_format4_for(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& code_to_glyph);
// A format 6 subtable (which the tool refuses) mapping one code to one glyph.
Bytes cmap_format6(std::uint16_t code, std::uint16_t glyph);
struct CmapRecord {
    std::uint16_t platformID;
    std::uint16_t encodingID;
    Bytes subtable;
    std::optional<std::uint32_t> offset;  // overrides the computed offset
};
Bytes cmap_table(const std::vector<CmapRecord>& records);
// A (3,1) cmap that maps each code to its glyph.
Bytes unicode_cmap(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& code_to_glyph);

// --- 'name' ---
struct NameRecord {
    std::uint16_t platformID;
    std::uint16_t encodingID;
    std::uint16_t languageID;
    std::uint16_t nameID;
    Bytes text;
};
Bytes name_table(const std::vector<NameRecord>& records);
Bytes ascii(const std::string& text);
Bytes utf16be(const std::string& text);

// --- bitmaps ---
// One component of a composite image (formats 8 and 9).
struct Component {
    std::uint16_t glyphCode;
    int xOffset;
    int yOffset;
};

// A glyph drawn as rows of '#' (set) and '.' (clear); width is the row length.
// With depth above 1, a row character is a pixel's value as a hex digit, or
// '#' (all ones), '.' (zero), '+' (half intensity) or '-' (one below half). Composite formats write components after the
// metrics and no bitmap.
struct Glyph {
    std::vector<std::string> rows;
    int bearingX = 0;
    int bearingY = 0;
    int advance = 0;
    int width() const { return rows.empty() ? width_if_empty : int(rows[0].size()); }
    int height() const { return int(rows.size()); }
    int width_if_empty = 0;
    int depth = 1;
    std::vector<Component> components = {};
};
Bytes bit_aligned_bitmap(const Glyph& g);
Bytes byte_aligned_bitmap(const Glyph& g);
Bytes small_metrics(const Glyph& g);
Bytes big_metrics(const Glyph& g);
// The image as it stands in 'EBDT' for image formats 1, 2, 5, 6, 7, 8 and 9.
Bytes glyph_image(int imageFormat, const Glyph& g);

struct IndexSubtable {
    std::uint16_t firstGlyphIndex;
    std::uint16_t lastGlyphIndex;
    std::uint16_t indexFormat;
    std::uint16_t imageFormat;
    std::uint32_t imageDataOffset;
    Bytes data;  // the format's own data, after the 8-byte header
};

// A glyph of a subtable; no image when image is empty.
struct GlyphEntry {
    std::uint16_t glyph;
    std::optional<Glyph> image;
};

// Appends the images to ebdt and returns the subtable that locates them.
// Index formats 1 and 3 cover firstGlyphIndex..lastGlyphIndex of the entries
// (which must be consecutive); 2 and 5 need one set of metrics (that of the
// first image) and equal image sizes; 4 and 5 list the entries in order.
IndexSubtable make_subtable(int indexFormat, int imageFormat, const std::vector<GlyphEntry>& glyphs,
                            Bytes& ebdt);

struct StrikeFields {
    std::uint8_t widthMax;
    std::int8_t maxBeforeBL;
    std::int8_t minAfterBL;
    std::vector<IndexSubtable> subtables;
    std::uint8_t bitDepth = 1;
    std::optional<std::uint8_t> ppem = std::nullopt;  // ppemX and ppemY; none: maxBeforeBL - minAfterBL
};

Bytes new_ebdt();  // the 4-byte version header
// An 'EBLC' with the strikes in order, each with its indexSubTableArray and
// subtables after the bitmapSizeTables. numSizes and numberOfIndexSubTables
// follow the vectors; patch them to lie.
Bytes build_eblc(const std::vector<StrikeFields>& strikes);
constexpr std::size_t bitmap_size_table_pos(std::size_t k) { return 8 + 48 * k; }

// A collection of the members' tables: the 'ttcf' header and offsetTable,
// each member's directory, then every table, offsets from the file's start.
struct Member {
    std::uint32_t version;
    std::vector<Table> tables;
};
Bytes build_collection(const std::vector<Member>& members);
// Where member i's directory stands: offsetTable[i].
constexpr std::size_t offset_table_pos(std::size_t i) { return 12 + 4 * i; }
// The tables of bitmap_font, for a member.
std::vector<Table> bitmap_font_tables(const std::vector<StrikeFields>& strikes, const Bytes& ebdt, const Bytes& cmap,
                                      const std::optional<Bytes>& name = std::nullopt);

// A complete font: cmap, optional name, EBLC and EBDT, in that order.
Bytes bitmap_font(const std::vector<StrikeFields>& strikes, const Bytes& ebdt, const Bytes& cmap,
                  const std::optional<Bytes>& name = std::nullopt);

// --- outlines ---
// A 'glyf' font whose glyphs are the squares of their pixels: each run of set
// pixels in a row of a Glyph is one rectangle, pixel_units font units a pixel,
// placed from bearingX and bearingY (the top row's top) as a strike places
// its bitmaps, so that FreeType draws the pixels back at unitsPerEm /
// pixel_units pixels per em. Glyph i of the font is glyphs[i] (its advance
// in pixels too); where raw_glyf holds an entry for i, those bytes stand in
// 'glyf' instead of its squares.
struct OutlineFields {
    int unitsPerEm = 1024;
    int pixel_units = 128;  // 8 pixels per em
    int ascender = 7;       // hhea, in pixels
    int descender = -1;
    std::vector<std::pair<int, Bytes>> raw_glyf = {};
};
// A simple glyph's 'glyf' bytes: its squares, or nothing for a glyph without
// set pixels.
Bytes square_glyph(const Glyph& g, int pixel_units);
// 'cmap', 'glyf', 'head', 'hhea', 'hmtx', 'loca', 'maxp' and, if given,
// 'name', in that order.
std::vector<Table> outline_font_tables(const std::vector<Glyph>& glyphs, const Bytes& cmap,
                                       const OutlineFields& fields = {},
                                       const std::optional<Bytes>& name = std::nullopt);
Bytes outline_font(const std::vector<Glyph>& glyphs, const Bytes& cmap, const OutlineFields& fields = {},
                   const std::optional<Bytes>& name = std::nullopt);
