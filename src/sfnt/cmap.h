#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "font_image.h"
#include "glyph_id.h"

// A format 4 subtable's arrays, where they stand in the file (each checked to
// lie inside it): a lookup reads the fields of the one segment it finds.
struct SegmentTable {
    std::size_t segment_count;
    std::uint64_t start_pos;            // startCode[0]
    std::uint64_t delta_pos;            // idDelta[0]
    std::uint64_t id_range_offset_pos;  // idRangeOffset[0] in the file; glyphIdArray is addressed from it
    std::vector<std::uint16_t> search_end_code;  // running maximum of endCode, searched by bisection
    // Per high byte b of a code: the first segment whose search_end_code
    // reaches b * 256, so that a search bisects one bucket only.
    std::array<std::uint32_t, 257> bucket_start;
};

// The first (3,1) subtable, which must be format 4.
SegmentTable open_unicode_cmap(const FontImage& font, std::uint64_t cmap);

// The glyph of a UTF-16 unit; no_glyph only before a segment's startCode or
// above the last endCode. Reads glyphIdArray, so it may end the run.
GlyphId lookup_glyph(const FontImage& font, const SegmentTable& table, std::uint16_t c);
