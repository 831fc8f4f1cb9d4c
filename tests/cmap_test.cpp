/*
 * Checks the character-to-glyph lookup of a font's cmap table on tables built in memory. Each test
 * lays out a cmap, wraps it in a one-table font that ends where the table does, opens it with
 * open_unicode_cmap and hands the resulting SegmentTable to lookup_glyph with the same font.
 * Expected glyphs come from hand-worked cases or, for random tables, from reference_lookup, a
 * plain linear scan over the same bytes. The random tables are made in an order that must be kept:
 * shapes are chosen and arranged first, then lay_out fixes their offsets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sfnt/cmap.h"
#include "font_builder.h"
#include "support/font_image_of.h"
#include "support/fail_throws.h"

namespace {

constexpr std::uint32_t truetype = 0x00010000;

struct CmapFont {
    FontImage font;
    // 64 bits wide, so adding a subtable offset such as 0xFFFFFFF0 to it does not wrap round to a
    // position inside the file.
    std::uint64_t cmap;
};

// 'cmap' as the font's only table, at a nonzero offset, with the file ending
// where the table (or its first keep bytes) ends.
CmapFont cmap_font(const Bytes& cmap, std::size_t keep = SIZE_MAX)
{
    Bytes sfnt = build_sfnt(truetype, {{"cmap", cmap}});
    const std::uint32_t pos = table_offset(sfnt, 0);
    // Drops whatever follows the table, padding included, so that a read one byte past it leaves
    // the file. The default keep, SIZE_MAX, comes down to the table's own size.
    sfnt.resize(pos + std::min(keep, cmap.size()));
    return {font_image(sfnt), pos};
}

// The idRangeOffset with which segment i of n reaches glyphIdArray[k].
std::uint16_t to_glyph_id_array(unsigned i, unsigned n, unsigned k)
{
    // idRangeOffset counts bytes from its own position: n - i words to the end of its array, then
    // k words into glyphIdArray, which follows directly. Segment 1 of 5 reaches entry 0 with 2 * 4
    // + 0 = 8. The sum must stay below 65536 or the cast cuts it.
    return static_cast<std::uint16_t>(2 * (n - i) + 2 * k);
}

// Big-endian, as sfnt data is stored. at() throws past the end, so a wrong offset in a test table
// stops the test instead of reading stray memory.
std::uint16_t u16_at(const Bytes& b, std::size_t pos) { return std::uint16_t(b.at(pos) << 8 | b.at(pos + 1)); }

// The described lookup, read straight from the format 4 subtable's bytes:
// the first segment whose endCode is not below c, scanned from the start.
GlyphId reference_lookup(const Bytes& sub, std::uint16_t c)
{
    // segCountX2 is twice the number of segments. endCode starts at 14; after it and a two-byte
    // pad come startCode at 16 + 2n, idDelta at 16 + 4n and idRangeOffset at 16 + 6n.
    const unsigned n = u16_at(sub, 6) / 2;
    for (unsigned i = 0; i < n; ++i) {
        if (c > u16_at(sub, 14 + 2 * i)) continue;
        const unsigned startCode = u16_at(sub, 16 + 2 * n + 2 * i);
        const unsigned idDelta = u16_at(sub, 16 + 4 * n + 2 * i);
        const std::size_t range_pos = 16 + 6 * n + 2 * i;
        const unsigned idRangeOffset = u16_at(sub, range_pos);
        // The scan ends at this segment even when it does not contain c; a later one that does is
        // not tried.
        if (startCode > c) return -1;
        // Glyph numbers have 16 bits, so the sum wraps: 0x0300 + 0xFD00 = 0x10000 gives glyph 0.
        if (idRangeOffset == 0) return GlyphId((c + idDelta) % 65536);
        // Halving first drops the low bit of an odd offset. In mixed_subtable code 0x0201 has
        // offset 15, so the read is 15 / 2 + 1 = 8 words past idRangeOffset[2]: three words finish
        // that array, and entry 5 holds 0x0456.
        const unsigned g = u16_at(sub, range_pos + 2 * (idRangeOffset / 2 + c - startCode));
        // A 0 entry stays 0, since adding idDelta would turn it into another glyph's number.
        return g == 0 ? 0 : GlyphId((g + idDelta) % 65536);
    }
    return -1;
}

// Segment 0 of this subtable maps everything to c + 9, so a lookup through
// it shows that the wrong record was taken.
Bytes decoy_subtable()
{
    // Code 0x0043 comes out as 0x004C here, against 0x0042 from mixed_subtable.
    return cmap_format4({{0x0000, 0xFFFF, 9, 0}});
}

// Every kind of segment, in ascending endCode order, the last ending at 0x2000.
Bytes mixed_subtable()
{
    // Must equal the number of segments listed below, or the computed offsets miss glyphIdArray.
    // Segment 1 has four codes and uses entries 0 to 3, so segment 2 starts at entry 4.
    const unsigned n = 5;
    return cmap_format4(
        {
            // startCode, endCode, idDelta, idRangeOffset
            {0x0041, 0x0045, 0xFFFF, 0},
            {0x0100, 0x0103, 0x0020, to_glyph_id_array(1, n, 0)},
            {0x0200, 0x0201, 0x0000, std::uint16_t(to_glyph_id_array(2, n, 4) + 1)},  // odd
            {0x0300, 0x0300, 0xFD00, 0},
            {0x1000, 0x2000, 0x0005, 0},
        },
        {
            0x0000, 0x0007, 0xFFF0, 0x0100,  // segment 1
            0x0123, 0x0456,                  // segment 2
        });
}

TEST(CmapLookup, FirstUnicodeBmpSubtableDecidesEachCode)
{
    // Decoys stand on both sides of the good subtable: three under other platform and encoding
    // pairs, then a second (3,1). Opening a decoy would also show in the segment count, 1 instead
    // of 5.
    const CmapFont f = cmap_font(cmap_table({
        {0, 3, decoy_subtable(), std::nullopt},
        {3, 0, decoy_subtable(), std::nullopt},
        {3, 10, decoy_subtable(), std::nullopt},
        {3, 1, mixed_subtable(), std::nullopt},
        {3, 1, decoy_subtable(), std::nullopt},
    }));
    const SegmentTable table = open_unicode_cmap(f.font, f.cmap);
    ASSERT_EQ(table.segment_count, 5u);

    struct Case {
        const char* name;
        std::uint16_t c;
        GlyphId expected;
    };
    const Case cases[] = {
        {"idDelta 0xFFFF gives c - 1", 0x0043, 0x0042},
        {"idDelta 0xFFFF at startCode", 0x0041, 0x0040},
        {"code 0 before the first startCode", 0x0000, -1},
        {"just before the first startCode", 0x0040, -1},
        {"gap after a segment", 0x0046, -1},
        {"gap just before a startCode", 0x00FF, -1},
        {"glyphIdArray entry 0 gets no idDelta", 0x0100, 0},
        {"glyphIdArray entry plus idDelta", 0x0101, 0x0027},
        {"glyphIdArray entry plus idDelta wraps", 0x0102, 0x0010},
        {"glyphIdArray entry at endCode", 0x0103, 0x0120},
        {"odd idRangeOffset rounds down", 0x0200, 0x0123},
        {"odd idRangeOffset, second code", 0x0201, 0x0456},
        {"c + idDelta wraps to glyph 0", 0x0300, 0},
        {"range segment start", 0x1000, 0x1005},
        {"range segment end", 0x2000, 0x2005},
        {"just above the last endCode", 0x2001, -1},
        {"0xFFFF above the last endCode", 0xFFFF, -1},
    };
    for (const Case& k : cases) EXPECT_EQ(lookup_glyph(f.font, table, k.c), k.expected) << k.name;
}

TEST(CmapLookup, NoSegmentsMapEveryCodeToNoGlyph)
{
    // An odd segCountX2 of 1 halves to 0 segments, so it has to behave like 0.
    Bytes segCountX2_1 = cmap_format4({});
    patch_u16(segCountX2_1, 6, 1);  // segCountX2
    Bytes ends_after_segCountX2 = cmap_format4({});
    // Eight bytes reach just to the end of segCountX2; with no segments, nothing after it has to
    // be in the file.
    ends_after_segCountX2.resize(8);
    struct Case {
        const char* name;
        Bytes subtable;
    };
    const Case cases[] = {
        {"segCountX2 0", cmap_format4({})},
        {"segCountX2 1", segCountX2_1},
        {"segCountX2 0, subtable ends after it", ends_after_segCountX2},
    };
    for (const Case& k : cases) {
        const CmapFont f = cmap_font(cmap_table({{3, 1, k.subtable, std::nullopt}}));
        // Zeroed first, so that segment_count can be read below even if opening fails and the
        // assignment does not happen.
        SegmentTable table{};
        EXPECT_EQ(failure_of([&] { table = open_unicode_cmap(f.font, f.cmap); }), "(no failure)") << k.name;
        EXPECT_EQ(table.segment_count, 0u) << k.name;
        int mapped = 0;
        // c is wider than 16 bits so that the loop can pass 0xFFFF and end; a uint16_t would wrap
        // to 0.
        for (unsigned c = 0; c <= 0xFFFF; ++c)
            if (lookup_glyph(f.font, table, static_cast<std::uint16_t>(c)) != no_glyph) ++mapped;
        EXPECT_EQ(mapped, 0) << k.name;
    }
}

// A complete table whose one group maps 0x0041 to glyph 5, so that its rejection comes from the
// format number and not from damage. The length 28 is 16 bytes of header and 12 of group.
Bytes format12_subtable()
{
    Bytes t;
    put_u16(t, 12);      // format
    put_u16(t, 0);       // reserved
    put_u32(t, 28);      // length
    put_u32(t, 0);       // language
    put_u32(t, 1);       // numGroups
    put_u32(t, 0x0041);  // startCharCode
    put_u32(t, 0x0041);  // endCharCode
    put_u32(t, 5);       // startGlyphID
    return t;
}

TEST(CmapOpen, Failures)
{
    // One (3,1) record: its subtable starts at 12, its segment arrays at 26.
    const Bytes one_mixed = cmap_table({{3, 1, mixed_subtable(), std::nullopt}});
    // Four bytes of cmap header and one record of eight. The cuts below leave each array one byte
    // short: endCode ends at 12 + 14 + 10 = 36, so 35 bytes are kept. The arrays before the cut
    // stay whole, and the message names the first one that is not.
    const std::size_t sub = 12;
    const std::size_t n = 5;
    Bytes records_past_numTables = cmap_table({{1, 0, decoy_subtable(), std::nullopt}});
    // The one record present is not (3,1), so the search goes on to the promised second. Keeping 4
    // + 8 bytes ends the file just where that record's platformID would be.
    patch_u16(records_past_numTables, 2, 2);  // numTables

    struct Case {
        const char* name;
        Bytes cmap;
        std::size_t keep;
        const char* message;
    };
    const Case cases[] = {
        {"Macintosh subtable only", cmap_table({{1, 0, decoy_subtable(), std::nullopt}}), SIZE_MAX,
         "cmap ID error."},
        {"Unicode and Windows symbol/full-repertoire, no (3,1)",
         cmap_table({{0, 3, decoy_subtable(), std::nullopt},
                     {3, 0, decoy_subtable(), std::nullopt},
                     {3, 10, decoy_subtable(), std::nullopt}}),
         SIZE_MAX, "cmap ID error."},
        {"numTables 0", cmap_table({}), SIZE_MAX, "cmap ID error."},
        {"first (3,1) has offset 0, second is good",
         cmap_table({{3, 1, mixed_subtable(), 0u}, {3, 1, mixed_subtable(), std::nullopt}}), SIZE_MAX,
         "cmap ID error."},
        {"(3,1) format 6", cmap_table({{3, 1, cmap_format6(0x0041, 5), std::nullopt}}), SIZE_MAX, "format error."},
        {"(3,1) format 12", cmap_table({{3, 1, format12_subtable(), std::nullopt}}), SIZE_MAX,
         "format error."},
        {"numTables past the records", records_past_numTables, 4 + 8, "cmap platformID lies outside the file."},
        {"(3,1) record cut in its offset", one_mixed, 4 + 6, "cmap subtable offset lies outside the file."},
        {"subtable offset past the file", cmap_table({{3, 1, mixed_subtable(), 0xFFFFFFF0u}}), SIZE_MAX,
         "cmap subtable format lies outside the file."},
        {"subtable cut in segCountX2", one_mixed, sub + 7, "segCountX2 lies outside the file."},
        {"endCode cut short", one_mixed, sub + 14 + 2 * n - 1, "endCode lies outside the file."},
        {"startCode cut short", one_mixed, sub + 16 + 4 * n - 1, "startCode lies outside the file."},
        {"idDelta cut short", one_mixed, sub + 16 + 6 * n - 1, "idDelta lies outside the file."},
        {"idRangeOffset cut short", one_mixed, sub + 16 + 8 * n - 1, "idRangeOffset lies outside the file."},
    };
    for (const Case& k : cases) {
        const CmapFont f = cmap_font(k.cmap, k.keep);
        EXPECT_EQ(failure_of([&] { open_unicode_cmap(f.font, f.cmap); }), k.message) << k.name;
    }
}

TEST(CmapLookup, GlyphIdArrayEntryPastTheFile)
{
    const unsigned n = 2;
    const CmapFont f = cmap_font(cmap_table({{3, 1,
                                               cmap_format4(
                                                   {
                                                       // startCode, endCode, idDelta, idRangeOffset
                                                       {0x0100, 0x0103, 0, to_glyph_id_array(0, n, 0)},
                                                       {0xFFFF, 0xFFFF, 0, 0xFFFE},
                                                   },
                                                   {0x0011, 0x0022}),
                                               std::nullopt}}));
    const SegmentTable table = open_unicode_cmap(f.font, f.cmap);
    // Opening succeeds although segment 0 has four codes and only two entries, because entries are
    // checked when they are looked up. 0x0101 reads the last entry in the file, 0x0102 the two
    // bytes after it.
    EXPECT_EQ(lookup_glyph(f.font, table, 0x0101), 0x0022);
    EXPECT_EQ(failure_of([&] { lookup_glyph(f.font, table, 0x0102); }), "glyphIdArray lies outside the file.");
    EXPECT_EQ(failure_of([&] { lookup_glyph(f.font, table, 0xFFFF); }), "glyphIdArray lies outside the file.");
}

// --- the search against the described linear scan ---

enum class Kind { delta, delta_ffff, array, array_odd, into_arrays, inverted, same_end };

// One segment before its place in the table is known; kind tells lay_out which idRangeOffset to
// give it once the order is settled.
struct Shape {
    std::uint16_t startCode;
    std::uint16_t endCode;
    std::uint16_t idDelta;
    Kind kind;
};

// Segments of every kind with gaps between them, ascending (duplicate
// endCodes included) and ending below 0xFFFF.
std::vector<Shape> sorted_shapes(std::mt19937& rng)
{
    const auto pick = [&rng](unsigned lo, unsigned hi) {
        return std::uniform_int_distribution<unsigned>(lo, hi)(rng);
    };
    std::vector<Shape> shapes;
    // The lowest code above the last endCode. Inside the loop it is at most 0xEFFF, so end is at
    // most 0xEFFF + 40 + 150 = 0xF0BD; an inverted start adds up to 30, and neither wraps 16 bits.
    unsigned next = pick(0, 3);
    while (next < 0xF000) {
        // The upper bound 6 is the last of the seven kinds and has to grow with the enum.
        const Kind kind = static_cast<Kind>(pick(0, 6));
        const unsigned start = next + pick(0, 40);
        // At most 41 codes: the array kinds need an entry for each code, and into_arrays reads one
        // word further with each code, which must not run past the spare entries lay_out adds.
        const bool narrow = kind == Kind::array || kind == Kind::array_odd || kind == Kind::into_arrays;
        const unsigned end = start + pick(0, narrow ? 40 : 150);
        const std::uint16_t delta = kind == Kind::delta_ffff ? 0xFFFF : static_cast<std::uint16_t>(pick(0, 0xFFFF));
        if (kind == Kind::inverted) {
            // startCode lies 1 to 30 above endCode, so the segment maps nothing, yet it still
            // stops the scan for codes up to its endCode that no earlier segment took.
            shapes.push_back({std::uint16_t(end + pick(1, 30)), std::uint16_t(end), delta, kind});
        } else if (kind == Kind::same_end && !shapes.empty()) {
            // Repeats the last endCode, where the first of the equal ends has to decide. next
            // already lies above it and is left alone. With no shape before it, this kind becomes
            // an ordinary segment.
            const std::uint16_t prev_end = shapes.back().endCode;
            shapes.push_back({std::uint16_t(prev_end - pick(0, 10)), prev_end, delta, kind});
            continue;
        } else {
            shapes.push_back({std::uint16_t(start), std::uint16_t(end), delta, kind});
        }
        next = end + 1;
    }
    return shapes;
}

// Lays the shapes out as a format 4 subtable, giving the array kinds their
// glyphIdArray entries (a quarter of them 0).
Bytes lay_out(const std::vector<Shape>& shapes, std::mt19937& rng)
{
    const auto n = static_cast<unsigned>(shapes.size());
    std::vector<CmapSegment> segments;
    std::vector<std::uint16_t> glyphs;
    for (unsigned i = 0; i < n; ++i) {
        const Shape& s = shapes[i];
        std::uint16_t range = 0;
        if (s.kind == Kind::array || s.kind == Kind::array_odd) {
            // glyphs.size() is the index of the next entry, so it has to be read before this
            // segment's entries are added.
            range = to_glyph_id_array(i, n, static_cast<unsigned>(glyphs.size()));
            if (s.kind == Kind::array_odd) ++range;
            for (unsigned c = s.startCode; c <= s.endCode; ++c) {
                const unsigned g = std::uniform_int_distribution<unsigned>(0, 0xFFFF)(rng);
                glyphs.push_back(g % 4 == 0 ? 0 : static_cast<std::uint16_t>(g));
            }
        } else if (s.kind == Kind::into_arrays) {
            range = 2;  // reads the later idRangeOffset values, then glyphIdArray
        }
        segments.push_back({s.startCode, s.endCode, s.idDelta, range});
    }
    // Spare entries for into_arrays: as the last segment, with 41 codes and offset 2, it reads up
    // to entry 40, which must exist even if no array kind supplied any.
    for (unsigned i = 0; i < 256; ++i) glyphs.push_back(static_cast<std::uint16_t>(0x4000 + i));
    return cmap_format4(segments, glyphs);
}

// The codes whose lookup differs from the reference, the first few named.
std::string differences(const Bytes& subtable)
{
    const CmapFont f = cmap_font(cmap_table({{3, 1, subtable, std::nullopt}}));
    const SegmentTable table = open_unicode_cmap(f.font, f.cmap);
    std::string out;
    int count = 0;
    for (unsigned c = 0; c <= 0xFFFF; ++c) {
        const GlyphId got = lookup_glyph(f.font, table, static_cast<std::uint16_t>(c));
        const GlyphId want = reference_lookup(subtable, static_cast<std::uint16_t>(c));
        // count grows with each differing code, but text is added for the first five only, which
        // keeps a failure message short.
        if (got != want && count++ < 5)
            out += "U+" + std::to_string(c) + " gave " + std::to_string(got) + ", not " + std::to_string(want) + "; ";
    }
    if (count) out += std::to_string(count) + " codes differ";
    return out;
}

TEST(CmapLookup, AscendingEndCodesAgreeWithLinearScan)
{
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        std::vector<Shape> shapes = sorted_shapes(rng);
        // One table closes with the usual 0xFFFF segment, the others leave the top unmapped.
        if (seed == 1) shapes.push_back({0xFFFF, 0xFFFF, 1, Kind::delta});
        // Guards the generator: agreement on a handful of segments would say little about the
        // search.
        ASSERT_GT(shapes.size(), 200u);
        EXPECT_EQ(differences(lay_out(shapes, rng)), "") << "seed " << seed;
    }
}

TEST(CmapLookup, UnsortedEndCodesAgreeWithLinearScan)
{
    for (std::uint32_t seed : {4u, 5u}) {
        std::mt19937 rng(seed);
        std::vector<Shape> shapes = sorted_shapes(rng);
        // Wide segments that overlap the others, then every segment out of order.
        for (int i = 0; i < 40; ++i) {
            // The largest end is 0xE000 + 4000 = 0xEFA0, so start + width does not wrap.
            const auto start = static_cast<std::uint16_t>(std::uniform_int_distribution<unsigned>(0, 0xE000)(rng));
            const auto width = std::uniform_int_distribution<unsigned>(0, 4000)(rng);
            shapes.push_back({start, static_cast<std::uint16_t>(start + width), std::uint16_t(i), Kind::delta});
        }
        // Has to come before lay_out, because an array segment's offset depends on its index;
        // shuffling finished segments would point them at wrong entries.
        std::shuffle(shapes.begin(), shapes.end(), rng);
        EXPECT_EQ(differences(lay_out(shapes, rng)), "") << "seed " << seed;
    }
}

TEST(CmapLookup, FirstSegmentWhoseEndCodeIsNotBelowTheCode)
{
    // For 0x0025 the first endCode not below it is 0x0050, whose segment starts at 0x0040: the
    // result is -1 although the next segment covers the code.
    const std::vector<CmapSegment> unsorted = {
        // startCode, endCode, idDelta, idRangeOffset
        {0x0040, 0x0050, 1, 0},
        {0x0020, 0x0030, 2, 0},
        {0x0045, 0x0050, 3, 0},
        {0x0000, 0x0010, 4, 0},
        {0xFFFF, 0xFFFF, 1, 0},
    };
    // 0x0012 lies in the second segment, but the first with the same endCode starts at 0x0018 and
    // gives -1. Landing on another of the three equal ends would show here.
    const std::vector<CmapSegment> duplicate_ends = {
        // startCode, endCode, idDelta, idRangeOffset
        {0x0018, 0x0020, 1, 0},
        {0x0010, 0x0020, 2, 0},
        {0x0020, 0x0020, 3, 0},
        {0x0030, 0x0030, 4, 0},
    };
    struct Case {
        const char* name;
        const std::vector<CmapSegment>& segments;
        std::uint16_t c;
        GlyphId expected;
    };
    const Case cases[] = {
        {"covered only by a later segment", unsorted, 0x0025, -1},
        {"below every later segment too", unsorted, 0x0005, -1},
        {"in two segments, the first decides", unsorted, 0x0048, 0x0049},
        {"at the shared endCode", unsorted, 0x0050, 0x0051},
        {"between 0x0050 and 0xFFFF", unsorted, 0x0051, -1},
        {"0xFFFF + 1 wraps to glyph 0", unsorted, 0xFFFF, 0},
        {"equal endCodes, first starts above the code", duplicate_ends, 0x0012, -1},
        {"equal endCodes, first covers the code", duplicate_ends, 0x001A, 0x001B},
        {"equal endCodes, at the end", duplicate_ends, 0x0020, 0x0021},
        {"after the equal endCodes", duplicate_ends, 0x0030, 0x0034},
    };
    for (const Case& k : cases) {
        const CmapFont f = cmap_font(cmap_table({{3, 1, cmap_format4(k.segments), std::nullopt}}));
        const SegmentTable table = open_unicode_cmap(f.font, f.cmap);
        EXPECT_EQ(lookup_glyph(f.font, table, k.c), k.expected) << k.name;
    }
}

}  // namespace
