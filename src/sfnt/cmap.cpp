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

// Where the arrays stand, and the running maximum of endCode: the scan's
// first segment with c <= endCode is the first where it reaches c, sorted
// table or not. Only endCode is read here; the other fields wait for the
// lookups that find their segment.
void read_segments(const FontImage& font, std::uint64_t subtable, SegmentTable& table)
{
    const std::uint64_t n = read_u16(font, subtable + 6, "segCountX2") / 2;  // segCount
    const std::uint64_t end_pos = subtable + 14;
    table.segment_count = static_cast<std::size_t>(n);
    table.start_pos = end_pos + 2 * n + 2;  // past reservedPad
    table.delta_pos = table.start_pos + 2 * n;
    table.id_range_offset_pos = table.delta_pos + 2 * n;
    // A subtable without segments needs nothing past segCountX2.
    if (n == 0) return;
    const auto ends = read_span(font, end_pos, 2 * n, "endCode");
    require_bytes(font, table.start_pos, 2 * n, "startCode");
    require_bytes(font, table.delta_pos, 2 * n, "idDelta");
    require_bytes(font, table.id_range_offset_pos, 2 * n, "idRangeOffset");
    try {
        table.search_end_code.resize(table.segment_count);
    } catch (const std::bad_alloc&) {
        fail("malloc map");
    }
    std::uint16_t highest = 0;
    for (std::size_t i = 0; i < table.segment_count; ++i) {
        highest = std::max(highest, static_cast<std::uint16_t>(ends[2 * i] << 8 | ends[2 * i + 1]));
        table.search_end_code[i] = highest;
    }
}

// Per high byte, the first segment of its bucket.
void build_search(SegmentTable& table)
{
    std::size_t first = 0;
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
            base = base[half] < c ? base + half : base;
            n -= half;
        }
        i = static_cast<std::size_t>(base - keys) + (*base < c ? 1 : 0);
    }
    if (i == table.segment_count) return no_glyph;
    const std::uint16_t startCode = read_u16(font, table.start_pos + 2 * std::uint64_t(i), "startCode");
    if (startCode > c) return no_glyph;
    const std::uint16_t idDelta = read_u16(font, table.delta_pos + 2 * std::uint64_t(i), "idDelta");
    const std::uint64_t range_pos = table.id_range_offset_pos + 2 * std::uint64_t(i);
    const std::uint16_t idRangeOffset = read_u16(font, range_pos, "idRangeOffset");
    if (idRangeOffset == 0) return (c + idDelta) & 0xFFFF;

    const std::uint64_t pos = range_pos + 2 * (std::uint64_t(idRangeOffset / 2) + (c - startCode));
    const std::uint16_t g = read_u16(font, pos, "glyphIdArray");
    if (g == 0) return 0;
    return (g + idDelta) & 0xFFFF;
}
