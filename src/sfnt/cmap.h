#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "font_image.h"
#include "glyph_id.h"

// One format 4 segment, in host order.
struct Segment {
    std::uint16_t endCode;
    std::uint16_t startCode;
    std::uint16_t idDelta;
    std::uint16_t idRangeOffset;
};

struct SegmentTable {
    std::vector<Segment> segments;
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
