/*
 * Turns a font's format 4 character map into a table in memory and looks up glyphs in it. Opening
 * finds the subtable, copies its parallel arrays into segments, then derives the search keys and
 * bucket bounds from them. Lookup picks a segment through those keys and may still read the glyph
 * from the font, so it needs the font the table was opened with.
 */
#include "sfnt/cmap.h"

#include <algorithm>
#include <new>

namespace {

// The first (3,1) subtable, which must be format 4.
std::uint64_t find_unicode_subtable(const FontImage& font, std::uint64_t cmap)
{
    const std::uint16_t numTables = read_u16(font, cmap + 2, "cmap numTables");
    for (std::uint64_t i = 0; i < numTables; ++i) {
        const std::uint64_t record = cmap + 4 + 8 * i;
        const std::uint16_t platformID = read_u16(font, record, "cmap platformID");
        const std::uint16_t encodingID = read_u16(font, record + 2, "cmap encodingID");
        if (platformID != 3 || encodingID != 1) continue;
        const std::uint32_t offset = read_u32(font, record + 4, "cmap subtable offset");
        if (offset == 0) fail("cmap ID error.");
        const std::uint64_t subtable = cmap + offset;
        if (read_u16(font, subtable, "cmap subtable format") != 4) fail("format error.");
        return subtable;
    }
    fail("cmap ID error.");
}

void read_segments(const FontImage& font, std::uint64_t subtable, SegmentTable& table)
{
    const std::uint64_t n = read_u16(font, subtable + 6, "segCountX2") / 2;  // segCount
    const std::uint64_t end_pos = subtable + 14;
    // With n = 3, endCode starts 14 bytes into the subtable, startCode at 22, idDelta at 28 and
    // idRangeOffset at 34.
    const std::uint64_t start_pos = end_pos + 2 * n + 2;  // past reservedPad
    const std::uint64_t delta_pos = start_pos + 2 * n;
    table.id_range_offset_pos = delta_pos + 2 * n;
    // A subtable without segments needs nothing past segCountX2.
    if (n > 0) {
        require_bytes(font, end_pos, 2 * n, "endCode");
        require_bytes(font, start_pos, 2 * n, "startCode");
        require_bytes(font, delta_pos, 2 * n, "idDelta");
        require_bytes(font, table.id_range_offset_pos, 2 * n, "idRangeOffset");
    }
    try {
        table.segments.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        fail("malloc map");
    }
    for (std::uint64_t i = 0; i < n; ++i) {
        Segment& s = table.segments[static_cast<std::size_t>(i)];
        s.endCode = read_u16(font, end_pos + 2 * i, "endCode");
        s.startCode = read_u16(font, start_pos + 2 * i, "startCode");
        s.idDelta = read_u16(font, delta_pos + 2 * i, "idDelta");
        s.idRangeOffset = read_u16(font, table.id_range_offset_pos + 2 * i, "idRangeOffset");
    }
}

// The scan's first segment with c <= endCode is the first where the running
// maximum of endCode reaches c, sorted table or not.
void build_search(SegmentTable& table)
{
    try {
        table.search_end_code.reserve(table.segments.size());
    } catch (const std::bad_alloc&) {
        fail("malloc map");
    }
    std::uint16_t highest = 0;
    for (const Segment& s : table.segments) {
        highest = std::max(highest, s.endCode);
        table.search_end_code.push_back(highest);
    }
    std::size_t first = 0;
    // Runs to 256 so that high byte 0xFF has an end bound too; no 16-bit key reaches 0x10000, so
    // that last entry is the segment count. The keys never decrease, so first need not restart.
    for (std::uint32_t b = 0; b <= 256; ++b) {
        while (first < table.search_end_code.size() && table.search_end_code[first] < b * 256) ++first;
        table.bucket_start[b] = static_cast<std::uint32_t>(first);
    }
}

}  // namespace

SegmentTable open_unicode_cmap(const FontImage& font, std::uint64_t cmap)
{
    SegmentTable table{};
    read_segments(font, find_unicode_subtable(font, cmap), table);
    build_search(table);
    return table;
}

GlyphId lookup_glyph(const FontImage& font, const SegmentTable& table, std::uint16_t c)
{
    // The answer lies in c's bucket or is the next bucket's first segment.
    // Lower bound without data-dependent branches: the codes of a J file
    // visit the segments in no useful order.
    const std::uint16_t* keys = table.search_end_code.data();
    std::size_t i = table.bucket_start[c >> 8];
    std::size_t n = table.bucket_start[(c >> 8) + 1] - i;
    if (n > 0) {
        const std::uint16_t* base = keys + i;
        while (n > 1) {
            const std::size_t half = n / 2;
            // Keeps the answer within base to base + n inclusive; the comparison after the loop
            // settles which end when n is 1.
            base = base[half] < c ? base + half : base;
            n -= half;
        }
        i = static_cast<std::size_t>(base - keys) + (*base < c ? 1 : 0);
    }
    // Reached when c lies above every endCode, or the table has no segments.
    if (i == table.segments.size()) return no_glyph;
    const Segment& s = table.segments[i];
    // The first segment whose endCode reaches c decides alone; later ones are not tried even if
    // they cover c.
    if (s.startCode > c) return no_glyph;
    // The sum wraps at 16 bits, so a large idDelta acts as a negative one: 0x41 + 0xFFE0 gives
    // 0x21.
    if (s.idRangeOffset == 0) return (c + s.idDelta) & 0xFFFF;

    // idRangeOffset counts bytes from its own entry, hence the 2 * i. For i = 2, idRangeOffset 8
    // and c three past startCode, the glyph is read at 4 + 2 * (4 + 3) = 18 bytes past
    // id_range_offset_pos.
    const std::uint64_t pos = table.id_range_offset_pos + 2 * std::uint64_t(i) +
                              2 * (std::uint64_t(s.idRangeOffset / 2) + (c - s.startCode));
    const std::uint16_t g = read_u16(font, pos, "glyphIdArray");
    // A stored 0 is returned as glyph 0, without idDelta, which would turn it into some other
    // glyph.
    if (g == 0) return 0;
    return (g + s.idDelta) & 0xFFFF;
}
