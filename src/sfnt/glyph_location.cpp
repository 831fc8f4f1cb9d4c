#include "sfnt/glyph_location.h"

#include <algorithm>
#include <vector>

namespace {

// A subtable keeps the listings of only the glyphs it answers for (it is the
// first in array order whose range holds them): no other is ever asked of it,
// so each glyph has one listing per strike at most. The first one met stands.
void claim_listing(StrikeView& view, int subtable, std::uint16_t glyph, std::uint32_t position)
{
    const std::size_t i = glyph - view.strike.glyph_base;
    std::uint32_t& listing = view.cache.listing[i];
    if (view.strike.first_subtable[i] == subtable && listing == not_listed) listing = position;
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
void resolve_array(StrikeView& view, int subtable, std::uint64_t pos, std::uint64_t count, ResolvedArray& array)
{
    constexpr std::size_t entry_size = pairs ? 4 : 2;
    const std::uint64_t present = entries_in_file(view.font, pos, count, entry_size, array);
    const auto entries = read_span(view.font, pos, entry_size * present, pairs ? "glyphArray" : "glyphIdArray");
    const SubtableRef& s = view.strike.subtables[static_cast<std::size_t>(subtable)];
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
            claim_listing(view, subtable, static_cast<std::uint16_t>(glyph), static_cast<std::uint32_t>(i));
        }
    }
}

// The subtable's array, resolved on its first lookup by this thread.
template <bool pairs>
const ResolvedArray& resolved_array(StrikeView& view, int subtable, std::uint64_t pos, std::uint64_t count)
{
    StrikeCache& cache = view.cache;
    if (cache.arrays.empty()) {
        cache.arrays.resize(view.strike.subtables.size());
        cache.listing.assign(view.strike.first_subtable.size(), not_listed);
    }
    ResolvedArray& array = cache.arrays[static_cast<std::size_t>(subtable)];
    if (!array.resolved) {
        resolve_array<pairs>(view, subtable, pos, count, array);
        array.resolved = true;
    }
    return array;
}

// The position a scan from the start would stop at for g, or nothing; fails
// where that scan would run past the end of the file.
std::optional<std::uint32_t> find_listing(const StrikeView& view, const ResolvedArray& array, GlyphId g,
                                          std::uint64_t entry_size, const char* what)
{
    const std::uint32_t position = view.cache.listing[static_cast<std::size_t>(g - view.strike.glyph_base)];
    if (position != not_listed) return position;
    if (array.truncated) require_bytes(view.font, array.first_missing_pos, entry_size, what);
    return std::nullopt;
}

// Each index format gives the image's offset from imageDataOffset, or
// nothing; formats 2 and 5 also give its metrics.

// Formats 1 and 3 list offsets, four or two bytes wide: one path, with no
// branch on which, since the subtables of a strike may alternate. The two
// offsets are read as one span, which fails exactly where reading the second
// alone would.
std::optional<std::uint64_t> offset_of_format_1_or_3(const FontImage& font, const SubtableRef& s, std::uint64_t index)
{
    const bool wide = s.indexFormat == 1;
    const std::uint64_t entry = wide ? 4 : 2;
    const std::uint64_t at = s.subtable_pos + 8 + entry * index;
    require_bytes(font, at, 2 * entry, "offsetArray");
    const std::uint32_t front = read_u32(font, at, "offsetArray");
    const std::uint32_t back = read_u32(font, at + 2 * entry - 4, "offsetArray");  // ends with the second
    const std::uint32_t here = wide ? front : front >> 16;
    const std::uint32_t next = wide ? back : back & 0xFFFF;
    // Format 1 has no image only where the offsets are equal (a smaller
    // next offset still locates one); format 3 has none unless next is larger.
    if (wide ? next == here : next <= here) return std::nullopt;
    return here;
}

std::uint64_t offset_of_format_2(const FontImage& font, const SubtableRef& s, std::uint64_t index, GlyphImage& image)
{
    const std::uint32_t imageSize = read_u32(font, s.subtable_pos + 8, "imageSize");
    image.metrics = read_glyph_metrics(font, s.subtable_pos + 12, "bigGlyphMetrics");
    image.has_metrics = true;
    return std::uint64_t(imageSize) * index;
}

std::optional<std::uint64_t> offset_of_format_4(StrikeView& view, int subtable, GlyphId g)
{
    const std::uint64_t pos = view.strike.subtables[static_cast<std::size_t>(subtable)].subtable_pos;
    const std::uint32_t numGlyphs = read_u32(view.font, pos + 8, "numGlyphs");
    const ResolvedArray& array = resolved_array<true>(view, subtable, pos + 12, std::uint64_t(numGlyphs) + 1);
    const auto pair = find_listing(view, array, g, 4, "glyphArray");
    if (!pair) return std::nullopt;
    // A listing is only made where the next pair, which ends the span, is in the file.
    return read_u16(view.font, pos + 12 + 4 * std::uint64_t(*pair) + 2, "glyphArray");
}

std::optional<std::uint64_t> offset_of_format_5(StrikeView& view, int subtable, GlyphId g, GlyphImage& image)
{
    const std::uint64_t pos = view.strike.subtables[static_cast<std::size_t>(subtable)].subtable_pos;
    const std::uint32_t imageSize = read_u32(view.font, pos + 8, "imageSize");
    image.metrics = read_glyph_metrics(view.font, pos + 12, "bigGlyphMetrics");
    image.has_metrics = true;
    const std::uint32_t numGlyphs = read_u32(view.font, pos + 20, "numGlyphs");
    const ResolvedArray& array = resolved_array<false>(view, subtable, pos + 24, numGlyphs);
    const auto slot = find_listing(view, array, g, 2, "glyphIdArray");
    if (!slot) return std::nullopt;
    return std::uint64_t(imageSize) * *slot;
}

}  // namespace

bool locate_glyph(StrikeView& view, int subtable, GlyphId g, GlyphImage& image)
{
    const SubtableRef& s = view.strike.subtables[static_cast<std::size_t>(subtable)];
    // A header cut by the end of the file fails here, on the field cut.
    if (!s.header_read) {
        SubtableRef cut = s;
        read_subtable_header(view.font, cut);
    }

    image.glyph = g;
    image.has_metrics = false;
    image.bitmap_data = view.bitmap_data;
    image.imageFormat = s.imageFormat;
    image.indexFormat = s.indexFormat;
    const std::uint64_t index = static_cast<std::uint64_t>(g - s.firstGlyphIndex);
    std::optional<std::uint64_t> offset;
    switch (s.indexFormat) {
    case 1:
    case 3: offset = offset_of_format_1_or_3(view.font, s, index); break;
    case 2: offset = offset_of_format_2(view.font, s, index, image); break;
    case 4: offset = offset_of_format_4(view, subtable, g); break;
    case 5: offset = offset_of_format_5(view, subtable, g, image); break;
    default: fail("indexFormat %d is not supported.", s.indexFormat);
    }
    if (!offset) return false;
    image.image_offset = std::uint64_t(s.imageDataOffset) + *offset;
    return true;
}
