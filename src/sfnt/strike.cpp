#include "sfnt/strike.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>

std::int32_t read_num_sizes(const FontImage& font, std::uint64_t location_table)
{
    return static_cast<std::int32_t>(read_u32(font, location_table + 4, "numSizes"));
}

namespace {

// bitmapSizeTable k: 48 bytes each, after the table's version and numSizes.
std::uint64_t size_table_pos(std::uint64_t location_table, std::int32_t k)
{
    return location_table + 8 + 48 * static_cast<std::uint64_t>(k);
}

// A sweep over all glyph indices keeps the set of ranges that cover the
// current one, smallest array index on top, so each answer equals the first
// match of a scan in array order, at a cost independent of range sizes.
void build_first_subtable(Strike& strike)
{
    std::vector<std::pair<std::uint16_t, std::int32_t>> starts;
    starts.reserve(strike.subtables.size());
    std::int32_t top = -1;  // the highest glyph any range holds
    for (std::size_t i = 0; i < strike.subtables.size(); ++i) {
        const SubtableRef& s = strike.subtables[i];
        if (s.firstGlyphIndex <= s.lastGlyphIndex) {
            starts.emplace_back(s.firstGlyphIndex, static_cast<std::int32_t>(i));
            top = std::max<std::int32_t>(top, s.lastGlyphIndex);
        }
    }
    std::sort(starts.begin(), starts.end());
    const std::int32_t base = starts.empty() ? 0 : starts.front().first;
    strike.glyph_base = static_cast<std::uint16_t>(base);
    strike.first_subtable.assign(static_cast<std::size_t>(top + 1 - base), -1);
    std::priority_queue<std::int32_t, std::vector<std::int32_t>, std::greater<>> active;
    std::size_t next = 0;
    std::int32_t g = base;
    while (g <= top) {
        while (next < starts.size() && starts[next].first == g) active.push(starts[next++].second);
        while (!active.empty() && strike.subtables[active.top()].lastGlyphIndex < g) active.pop();
        // The answer holds until the next range starts or the current one ends.
        std::int32_t end = next < starts.size() ? starts[next].first : top + 1;
        if (!active.empty()) end = std::min<std::int32_t>(end, strike.subtables[active.top()].lastGlyphIndex + 1);
        std::fill(strike.first_subtable.begin() + (g - base), strike.first_subtable.begin() + (end - base),
                  active.empty() ? -1 : active.top());
        g = end;
    }
}

}  // namespace

void read_subtable_header(const FontImage& font, SubtableRef& s)
{
    s.indexFormat = read_u16(font, s.subtable_pos, "indexFormat");
    s.imageFormat = read_u16(font, s.subtable_pos + 2, "imageFormat");
    s.imageDataOffset = read_u32(font, s.subtable_pos + 4, "imageDataOffset");
    s.header_read = true;
}

StrikeHeader read_strike_header(const FontImage& font, std::uint64_t location_table, std::int32_t k)
{
    const std::uint64_t record = size_table_pos(location_table, k);
    StrikeHeader header{};
    header.widthMax = read_u8(font, record + 18, "widthMax");
    int maxBeforeBL = read_i8(font, record + 24, "maxBeforeBL");
    int minAfterBL = read_i8(font, record + 25, "minAfterBL");
    // X.org's fonttosfnt leaves both at 0 and puts the font's ascent and
    // descent in ascender and descender; a strike with only one of them 0 is
    // taken as it stands.
    if (maxBeforeBL == 0 && minAfterBL == 0) {
        maxBeforeBL = read_i8(font, record + 16, "ascender");
        minAfterBL = read_i8(font, record + 17, "descender");
    }
    header.cell_height = static_cast<std::uint8_t>((maxBeforeBL - minAfterBL) & 0xFF);
    header.minAfterBL = minAfterBL;
    // Any depth the format does not define is read as one bit per pixel, and
    // so is a record cut short before its bitDepth, which was converted
    // before depths were read at all.
    const int bitDepth = bytes_after(font, record + 46) > 0 ? read_u8(font, record + 46, "bitDepth") : 1;
    // Only a line that names the strike uses it, so a record cut short is
    // still read as before.
    header.ppemY = bytes_after(font, record + 45) > 0 ? read_u8(font, record + 45, "ppemY") : 0;
    header.bit_depth = bitDepth == 2 || bitDepth == 4 || bitDepth == 8 ? bitDepth : 1;
    return header;
}

bool load_strike(const FontImage& font, std::uint64_t location_table, std::int32_t k, Strike& strike, bool even_tall)
{
    const std::uint64_t record = size_table_pos(location_table, k);
    const StrikeHeader header = read_strike_header(font, location_table, k);
    if (header.cell_height > cell_rows && !even_tall) return false;

    const std::uint32_t indexSubTableArrayOffset =
        read_u32(font, record, "indexSubTableArrayOffset");
    const auto count =
        static_cast<std::int32_t>(read_u32(font, record + 8, "numberOfIndexSubTables"));
    const std::uint64_t array_pos = location_table + indexSubTableArrayOffset;
    const std::uint64_t n = count > 0 ? static_cast<std::uint64_t>(count) : 0;
    // Prove the claimed entries exist before allocating for them. A strike
    // without subtables has no array, wherever its offset points.
    if (n > 0) require_bytes(font, array_pos, 8 * n, "indexSubTableArray");

    strike.header = header;
    strike.subtables.clear();
    strike.subtables.shrink_to_fit();
    strike.subtables.reserve(static_cast<std::size_t>(n));
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t entry = array_pos + 8 * i;
        SubtableRef ref{};
        ref.firstGlyphIndex = read_u16(font, entry, "firstGlyphIndex");
        ref.lastGlyphIndex = read_u16(font, entry + 2, "lastGlyphIndex");
        ref.subtable_pos = array_pos + read_u32(font, entry + 4, "additionalOffsetToIndexSubtable");
        if (bytes_after(font, ref.subtable_pos) >= 8) read_subtable_header(font, ref);
        strike.subtables.push_back(ref);
    }
    build_first_subtable(strike);
    return true;
}
