#include "glyph_location.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

void read_big_metrics(const FontImage& font, std::uint64_t pos, GlyphImage& image)
{
    // Only the horizontal five of the eight bytes are read.
    const auto m = read_span(font, pos, 5, "bigGlyphMetrics");
    image.height = m[0];
    image.width = m[1];
    image.bearingX = std::int8_t(m[2]);
    image.bottom = std::int8_t(m[3]) - image.height;
    image.advance = m[4];
    image.has_metrics = true;
}

// Only the glyphs a subtable answers for (it is the first in array order whose
// range holds them) are kept: no other is ever asked of it, so each glyph is
// kept by one subtable at most and a strike's listings never pass 65536. True
// the first time such a glyph is met; one mark per strike tells repeats apart.
bool first_listing(Strike& strike, int subtable, std::uint16_t glyph)
{
    const SubtableRef& s = strike.subtables[static_cast<std::size_t>(subtable)];
    if (glyph < s.firstGlyphIndex || glyph > s.lastGlyphIndex) return false;
    if (strike.first_subtable[glyph] != subtable || strike.listed[glyph]) return false;
    strike.listed[glyph] = true;
    return true;
}

// How many of the count entries claimed at pos lie in the file; where they run
// past its end, the first missing one is where the described scan fails.
std::uint64_t entries_in_file(const FontImage& font, std::uint64_t pos, std::uint64_t count,
                              std::uint64_t entry_size, ResolvedArray& array)
{
    const std::uint64_t present = std::min(count, bytes_after(font, pos) / entry_size);
    if (present < count) {
        array.truncated = true;
        array.first_missing_pos = pos + entry_size * present;
    }
    return present;
}

// Index format 4 lists (glyphID, offset) pairs; a glyph's image is the span up
// to the next pair's offset, and a glyph listed twice is taken at its first
// listing with a positive span. One pass records that listing for every glyph.
void resolve_pairs(const FontImage& font, Strike& strike, int subtable, std::uint64_t pairs_pos,
                   std::uint64_t pair_count, ResolvedArray& array)
{
    const std::uint64_t present = entries_in_file(font, pairs_pos, pair_count, 4, array);
    const auto pairs = read_span(font, pairs_pos, 4 * present, "glyphArray");
    // The pair before the first is (0xFFFF, 0xFFFF): no offset exceeds it, so
    // the scan can start at the second pair. A glyphID is assembled only
    // where its span is positive.
    const std::size_t n = pairs.size() / 4;
    int previous_offset = n > 0 ? pairs[2] << 8 | pairs[3] : 0;
    for (std::size_t i = 1; i < n; ++i) {
        const int offset = pairs[4 * i + 2] << 8 | pairs[4 * i + 3];
        if (offset > previous_offset) {
            const auto glyph = static_cast<std::uint16_t>(pairs[4 * i - 4] << 8 | pairs[4 * i - 3]);
            if (first_listing(strike, subtable, glyph)) array.listings.push_back({glyph, static_cast<std::uint32_t>(i - 1)});
        }
        previous_offset = offset;
    }
}

void resolve_glyph_ids(const FontImage& font, Strike& strike, int subtable, std::uint64_t array_pos,
                       std::uint64_t count, ResolvedArray& array)
{
    const std::uint64_t present = entries_in_file(font, array_pos, count, 2, array);
    const auto ids = read_span(font, array_pos, 2 * present, "glyphIdArray");
    for (std::size_t p = 0; p < ids.size() / 2; ++p) {
        const auto glyph = static_cast<std::uint16_t>(ids[2 * p] << 8 | ids[2 * p + 1]);
        if (first_listing(strike, subtable, glyph)) array.listings.push_back({glyph, static_cast<std::uint32_t>(p)});
    }
}

// Sorts the listings, one per glyph already, for binary search.
void finish_listings(ResolvedArray& array)
{
    std::sort(array.listings.begin(), array.listings.end(),
              [](const GlyphListing& a, const GlyphListing& b) { return a.glyph < b.glyph; });
    array.resolved = true;
}

// The slot a scan from the start would stop at for g, or nothing; fails where
// that scan would run past the end of the file.
std::optional<std::uint32_t> find_listing(const FontImage& font, const ResolvedArray& array,
                                          std::uint16_t g, std::uint64_t entry_size,
                                          const char* what)
{
    const auto it = std::lower_bound(
        array.listings.begin(), array.listings.end(), g,
        [](const GlyphListing& l, std::uint16_t glyph) { return l.glyph < glyph; });
    if (it != array.listings.end() && it->glyph == g) return it->position;
    if (array.truncated) require_bytes(font, array.first_missing_pos, entry_size, what);
    return std::nullopt;
}

}  // namespace

std::optional<GlyphImage> locate_glyph(const FontImage& font, Strike& strike, int subtable,
                                       std::uint64_t bitmap_data, GlyphId g)
{
    SubtableRef& s = strike.subtables[static_cast<std::size_t>(subtable)];
    const std::uint64_t pos = s.subtable_pos;
    // The header reads the same every time; once it has been read whole, the
    // reads that could fail are behind us.
    if (!s.header_read) {
        s.indexFormat = read_u16(font, pos, "indexFormat");
        s.imageFormat = read_u16(font, pos + 2, "imageFormat");
        s.imageDataOffset = read_u32(font, pos + 4, "imageDataOffset");
        s.header_read = true;
    }
    const int imageFormat = s.imageFormat;

    GlyphImage image{};
    image.bitmap_data = bitmap_data;
    image.imageFormat = imageFormat;
    image.indexFormat = s.indexFormat;
    const std::uint64_t index = static_cast<std::uint64_t>(g - s.firstGlyphIndex);
    std::uint64_t offset = 0;

    switch (s.indexFormat) {
    case 1: {
        const std::uint32_t here = read_u32(font, pos + 8 + 4 * index, "offsetArray");
        const std::uint32_t next = read_u32(font, pos + 8 + 4 * (index + 1), "offsetArray");
        // Only equal offsets mean no image; a smaller next offset still locates it.
        if (next == here) return std::nullopt;
        offset = here;
        image.image_size = std::int64_t(next) - std::int64_t(here);
        break;
    }
    case 2: {
        const std::uint32_t imageSize = read_u32(font, pos + 8, "imageSize");
        read_big_metrics(font, pos + 12, image);
        offset = std::uint64_t(imageSize) * index;
        image.image_size = imageSize;
        break;
    }
    case 3: {
        const std::uint16_t here = read_u16(font, pos + 8 + 2 * index, "offsetArray");
        const std::uint16_t next = read_u16(font, pos + 8 + 2 * (index + 1), "offsetArray");
        if (next <= here) return std::nullopt;
        offset = here;
        image.image_size = next - here;
        break;
    }
    case 4: {
        const std::uint32_t numGlyphs = read_u32(font, pos + 8, "numGlyphs");
        ResolvedArray& array = strike.arrays[static_cast<std::size_t>(subtable)];
        if (!array.resolved) {
            try {
                resolve_pairs(font, strike, subtable, pos + 12, std::uint64_t(numGlyphs) + 1, array);
            } catch (const std::bad_alloc&) {
                fail("malloc");
            }
            finish_listings(array);
        }
        const auto pair = find_listing(font, array, static_cast<std::uint16_t>(g), 4, "glyphArray");
        if (!pair) return std::nullopt;
        const std::uint64_t pair_pos = pos + 12 + 4 * std::uint64_t(*pair);
        const int here = read_u16(font, pair_pos + 2, "glyphArray");
        const int next = read_u16(font, pair_pos + 6, "glyphArray");
        offset = static_cast<std::uint64_t>(here);
        image.image_size = next - here;
        break;
    }
    case 5: {
        const std::uint32_t imageSize = read_u32(font, pos + 8, "imageSize");
        read_big_metrics(font, pos + 12, image);
        const std::uint32_t numGlyphs = read_u32(font, pos + 20, "numGlyphs");
        ResolvedArray& array = strike.arrays[static_cast<std::size_t>(subtable)];
        if (!array.resolved) {
            try {
                resolve_glyph_ids(font, strike, subtable, pos + 24, numGlyphs, array);
            } catch (const std::bad_alloc&) {
                fail("malloc");
            }
            finish_listings(array);
        }
        const auto slot = find_listing(font, array, static_cast<std::uint16_t>(g), 2, "glyphIdArray");
        if (!slot) return std::nullopt;
        offset = std::uint64_t(imageSize) * *slot;
        image.image_size = imageSize;
        break;
    }
    default:
        fail("indexFormat %d is not supported.", s.indexFormat);
    }
    image.image_offset = std::uint64_t(s.imageDataOffset) + offset;
    return image;
}
