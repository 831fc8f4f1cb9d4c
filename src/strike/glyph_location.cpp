#include "glyph_location.h"

#include <algorithm>
#include <vector>

namespace {

// A subtable keeps the listings of only the glyphs it answers for (it is the
// first in array order whose range holds them): no other is ever asked of it,
// so each glyph has one listing per strike at most. The first one met stands.
void claim_listing(Strike& strike, int subtable, std::uint16_t glyph, std::uint32_t position)
{
    const std::size_t i = glyph - strike.glyph_base;
    if (strike.first_subtable[i] == subtable && strike.listing[i] == not_listed) strike.listing[i] = position;
}

// Whether any of a block of big-endian glyph IDs, entry_size bytes apart,
// lies in [first, first + span]: most entries of a long array belong to other
// subtables, and a block is passed over on one test. Written in 16-bit lanes
// without branches, so that compilers can test a block in a few vector steps.
constexpr std::size_t scan_block = 32;

template <std::size_t entry_size>
bool block_has_range(const std::uint8_t* p, std::uint16_t first, std::uint16_t span)
{
    std::uint16_t hit = 0;
    for (std::size_t k = 0; k < scan_block; ++k) {
        const auto glyph = static_cast<std::uint16_t>(p[k * entry_size] << 8 | p[k * entry_size + 1]);
        const auto from_first = static_cast<std::uint16_t>(glyph - first);
        hit |= static_cast<std::uint16_t>(from_first <= span ? 0xFFFF : 0);
    }
    return hit != 0;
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

// Index format 4 lists (glyphID, offset) pairs; a glyph's image is the span
// up to the next pair's offset, and a glyph listed twice is taken at its first
// listing with a positive span. Index format 5 lists glyph IDs, and a glyph is
// taken at its first position. One pass records that listing for every glyph
// in the subtable's range; the others are passed over a block at a time.
template <bool pairs>
void resolve_array(const FontImage& font, Strike& strike, int subtable, std::uint64_t pos,
                   std::uint64_t count, ResolvedArray& array)
{
    constexpr std::size_t entry_size = pairs ? 4 : 2;
    const std::uint64_t present = entries_in_file(font, pos, count, entry_size, array);
    const auto entries = read_span(font, pos, entry_size * present, pairs ? "glyphArray" : "glyphIdArray");
    const SubtableRef& s = strike.subtables[static_cast<std::size_t>(subtable)];
    if (s.lastGlyphIndex < s.firstGlyphIndex) return;  // holds no glyph, so it is never asked
    const unsigned first = s.firstGlyphIndex, span = s.lastGlyphIndex - s.firstGlyphIndex;
    const std::size_t n = entries.size() / entry_size;
    // The last pair present only closes the span before it.
    const std::size_t listed = pairs && n > 0 ? n - 1 : n;
    for (std::size_t i = 0; i < listed;) {
        if (listed - i >= scan_block &&
            !block_has_range<entry_size>(entries.data() + entry_size * i, std::uint16_t(first), std::uint16_t(span))) {
            i += scan_block;
            continue;
        }
        for (const std::size_t stop = std::min(listed, i + scan_block); i < stop; ++i) {
            const std::uint8_t* p = entries.data() + entry_size * i;
            const unsigned glyph = unsigned(p[0]) << 8 | p[1];
            if (glyph - first > span) continue;
            if constexpr (pairs) {
                if ((p[6] << 8 | p[7]) <= (p[2] << 8 | p[3])) continue;  // no positive span
            }
            claim_listing(strike, subtable, static_cast<std::uint16_t>(glyph), static_cast<std::uint32_t>(i));
        }
    }
}

// The position a scan from the start would stop at for g, or nothing; fails
// where that scan would run past the end of the file.
std::optional<std::uint32_t> find_listing(const FontImage& font, const Strike& strike,
                                          const ResolvedArray& array, GlyphId g,
                                          std::uint64_t entry_size, const char* what)
{
    const std::uint32_t position = strike.listing[static_cast<std::size_t>(g - strike.glyph_base)];
    if (position != not_listed) return position;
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
    image.glyph = g;
    image.bitmap_data = bitmap_data;
    image.imageFormat = imageFormat;
    image.indexFormat = s.indexFormat;
    const std::uint64_t index = static_cast<std::uint64_t>(g - s.firstGlyphIndex);
    std::uint64_t offset = 0;

    switch (s.indexFormat) {
    case 1:
    case 3: {
        // Both list offsets, four or two bytes wide: one path, with no branch
        // on which, since the subtables of a strike may alternate. The two
        // offsets are read as one span, which fails exactly where reading the
        // second alone would.
        const bool wide = s.indexFormat == 1;
        const std::uint64_t entry = wide ? 4 : 2;
        const std::uint64_t at = pos + 8 + entry * index;
        require_bytes(font, at, 2 * entry, "offsetArray");
        const std::uint32_t front = read_u32(font, at, "offsetArray");
        const std::uint32_t back = read_u32(font, at + 2 * entry - 4, "offsetArray");  // ends with the second
        const std::uint32_t here = wide ? front : front >> 16;
        const std::uint32_t next = wide ? back : back & 0xFFFF;
        // Format 1 has no image only where the offsets are equal (a smaller
        // next offset still locates one); format 3 has none unless next is larger.
        if (wide ? next == here : next <= here) return std::nullopt;
        offset = here;
        break;
    }
    case 2: {
        const std::uint32_t imageSize = read_u32(font, pos + 8, "imageSize");
        image.metrics = read_glyph_metrics(font, pos + 12, "bigGlyphMetrics");
        image.has_metrics = true;
        offset = std::uint64_t(imageSize) * index;
        break;
    }
    case 4: {
        const std::uint32_t numGlyphs = read_u32(font, pos + 8, "numGlyphs");
        ResolvedArray& array = strike.arrays[static_cast<std::size_t>(subtable)];
        if (!array.resolved) {
            resolve_array<true>(font, strike, subtable, pos + 12, std::uint64_t(numGlyphs) + 1, array);
            array.resolved = true;
        }
        const auto pair = find_listing(font, strike, array, g, 4, "glyphArray");
        if (!pair) return std::nullopt;
        const std::uint64_t pair_pos = pos + 12 + 4 * std::uint64_t(*pair);
        // A listing is only made where the next pair, which ends the span, is in the file.
        offset = read_u16(font, pair_pos + 2, "glyphArray");
        break;
    }
    case 5: {
        const std::uint32_t imageSize = read_u32(font, pos + 8, "imageSize");
        image.metrics = read_glyph_metrics(font, pos + 12, "bigGlyphMetrics");
        image.has_metrics = true;
        const std::uint32_t numGlyphs = read_u32(font, pos + 20, "numGlyphs");
        ResolvedArray& array = strike.arrays[static_cast<std::size_t>(subtable)];
        if (!array.resolved) {
            resolve_array<false>(font, strike, subtable, pos + 24, numGlyphs, array);
            array.resolved = true;
        }
        const auto slot = find_listing(font, strike, array, g, 2, "glyphIdArray");
        if (!slot) return std::nullopt;
        offset = std::uint64_t(imageSize) * *slot;
        break;
    }
    default:
        fail("indexFormat %d is not supported.", s.indexFormat);
    }
    image.image_offset = std::uint64_t(s.imageDataOffset) + offset;
    return image;
}
