/*
 * Builds complete bitmap TrueType fonts in memory for the benchmarks. The mapped code units are
 * gathered once per font in ascending order, and unit i becomes glyph i + 1 both in the cmap and
 * in every strike, so one list must serve both. Strikes are built one after another against a
 * single shared EBDT buffer: their index subtables hold offsets into it, so it may only grow, and
 * it must be complete before font_of assembles the tables. The fonts differ in cmap layout, index
 * and image formats, and strike count.
 */
#include "bench_fonts.h"

#include <algorithm>
#include <set>
#include <vector>

#include "cells/cell_file.h"
#include "cells/code_order.h"
#include "cells/file_name.h"
#include "pipeline/compose_ahead.h"
#include "sfnt/glyph_image.h"
#include "cells/code_order.h"
#include "cells/cp932_table.h"

namespace {

// Every UTF-16 unit the A and J files ask for, ascending.
std::vector<std::uint16_t> mapped_units()
{
    // The set both sorts and removes duplicates, since two codes may map to the same unit; the
    // cmap builders need strictly ascending units.
    std::set<std::uint16_t> units;
    for (int c = 0x20; c <= 0xDF; ++c) {
        const int u = cp932_single_to_utf16(static_cast<std::uint8_t>(c));
        // Bytes 0x80 to 0xA0 are left out even if the table maps them, and a negative result means
        // the code has no mapping.
        if ((c <= 0x7F || c >= 0xA1) && u >= 0) units.insert(static_cast<std::uint16_t>(u));
    }
    for (int j1 = 0x21; j1 <= 0x7E; ++j1)
        for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
            const ShiftJis sj = jis_to_shift_jis(j1, j2);
            const int u = cp932_double_to_utf16(sj.lead, sj.trail);
            if (u >= 0) units.insert(static_cast<std::uint16_t>(u));
        }
    return {units.begin(), units.end()};
}

// Glyph g of a strike of cell height h: a pseudo-random pattern, so that
// every cell differs.
Glyph bench_glyph(int g, int cell_height)
{
    // Size and metrics depend on the cell height alone, never on g; worst_strike relies on this to
    // share one image size and one set of metrics. Height 10 gives 9 by 8 pixels, top at 7, so the
    // ink ends one row below the baseline.
    const int w = std::min(cell_height - 1, 14);
    const int h = cell_height - 2;
    Glyph glyph;
    std::uint32_t state = 2654435761u * static_cast<std::uint32_t>(g + 1);
    for (int r = 0; r < h; ++r) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            state = state * 1103515245u + 12345u;
            // Bit 16 is taken because the low bits of such a generator repeat after very few
            // steps; the lowest merely alternates.
            row += (state >> 16 & 1) ? '#' : '.';
        }
        glyph.rows.push_back(row);
    }
    glyph.bearingX = 1;
    glyph.bearingY = cell_height - 3;
    glyph.advance = w + 1;
    return glyph;
}

Bytes contiguous_cmap(const std::vector<std::uint16_t>& units)
{
    // Glyph i + 1 for units[i]: a run of consecutive units is one segment.
    std::vector<CmapSegment> segments;
    for (std::size_t i = 0; i < units.size(); ++i) {
        // The delta works modulo 65536. If units[0] is 0x20, it is 1 - 32 = 0xFFE1, and 0x20 +
        // 0xFFE1 wraps round to glyph 1.
        const auto delta = static_cast<std::uint16_t>(i + 1 - units[i]);
        if (!segments.empty() && segments.back().endCode + 1 == units[i] && segments.back().idDelta == delta)
            segments.back().endCode = units[i];
        else
            segments.push_back({units[i], units[i], delta, 0});
    }
    // Format 4 must end with a segment for 0xFFFF; delta 1 wraps it to glyph 0, the missing glyph.
    segments.push_back({0xFFFF, 0xFFFF, 1, 0});
    return cmap_table({{3, 1, cmap_format4(segments), std::nullopt}});
}

// Gives the same mapping as contiguous_cmap but never merges neighbours, so a lookup has as many
// segments as there are units, each going through glyphIdArray.
Bytes segment_per_code_cmap(const std::vector<std::uint16_t>& units)
{
    std::vector<CmapSegment> segments;
    std::vector<std::uint16_t> glyphIdArray;
    // Counts the closing segment too. From idRangeOffset[i] it is seg_count - i words to the end
    // of that array and i more to glyphIdArray[i], so the distance is the same for every i: with 3
    // units, 4 words or 8 bytes.
    const auto seg_count = static_cast<std::uint16_t>(units.size() + 1);
    for (std::size_t i = 0; i < units.size(); ++i) {
        // idRangeOffset[i] reaches glyphIdArray[i] from its own position.
        segments.push_back({units[i], units[i], 0, static_cast<std::uint16_t>(2 * seg_count)});
        glyphIdArray.push_back(static_cast<std::uint16_t>(i + 1));
    }
    segments.push_back({0xFFFF, 0xFFFF, 1, 0});
    return cmap_table({{3, 1, cmap_format4(segments, glyphIdArray), std::nullopt}});
}

StrikeFields typical_strike(int widthMax, int cell_height, int glyphs, Bytes& ebdt)
{
    // The line runs from cell_height - 2 above the baseline to 2 below, cell_height rows in all,
    // which leaves a blank row above and below the ink of bench_glyph.
    StrikeFields strike{static_cast<std::uint8_t>(widthMax), static_cast<std::int8_t>(cell_height - 2),
                      -2, {}};
    constexpr int chunk = 1024;  // keeps index format 3's 16-bit offsets in range
    // Glyph numbers start at 1, as 0 is the missing glyph. With 2,500 glyphs the chunks are
    // 1-1024, 1025-2048 and 2049-2500, in index formats 1, 3 and 1.
    for (int first = 1, n = 0; first <= glyphs; first += chunk, ++n) {
        std::vector<GlyphEntry> entries;
        for (int g = first; g < first + chunk && g <= glyphs; ++g)
            entries.push_back({static_cast<std::uint16_t>(g), bench_glyph(g, cell_height)});
        strike.subtables.push_back(make_subtable(n % 2 ? 3 : 1, 2, entries, ebdt));
    }
    return strike;
}

StrikeFields worst_strike(int cell_height, int glyphs, Bytes& ebdt)
{
    StrikeFields strike{16, static_cast<std::int8_t>(cell_height - 2), -2, {}};
    constexpr int group = 16;
    constexpr int decoys = 500;  // listings of other glyphs that every scan must pass
    // Glyph 1 can stand for all: format 5 images carry no metrics of their own, and every glyph of
    // this height has the same dimensions.
    const std::uint32_t image_size = static_cast<std::uint32_t>(glyph_image(5, bench_glyph(1, cell_height)).size());
    // Index format 5 addresses image p at imageSize * p; room for the decoys' slots.
    if (ebdt.size() < image_size * decoys) ebdt.resize(image_size * decoys, 0);
    for (int first = 1, n = 0; first <= glyphs; first += group, ++n) {
        const int last = std::min(first + group - 1, glyphs);
        IndexSubtable s{};
        s.firstGlyphIndex = static_cast<std::uint16_t>(first);
        s.lastGlyphIndex = static_cast<std::uint16_t>(last);
        Bytes& d = s.data;
        if (n % 2 == 0) {
            s.indexFormat = 4;
            s.imageFormat = 7;
            // Taken before the images are appended below, so the 16-bit offsets in the pairs count
            // from the first image of this group.
            s.imageDataOffset = static_cast<std::uint32_t>(ebdt.size());
            put_u32(d, decoys + (last - first + 1));          // numGlyphs
            for (int i = 0; i < decoys; ++i) {
                // Decoy ids start at 60000, far above the real glyphs, which number at most 8,995
                // (159 single-byte codes and 94 x 94 double-byte ones), so a decoy never matches a
                // glyph the cmap yields.
                put_u16(d, 60000 + i);                         // glyphArray[i].glyphID
                put_u16(d, 0);                                 // glyphArray[i].offset
            }
            Bytes images;
            for (int g = first; g <= last; ++g) {
                put_u16(d, g);                                 // glyphArray[i].glyphID
                // Written before the image is appended, so it is where that image starts.
                put_u16(d, images.size());                     // glyphArray[i].offset
                put_bytes(images, glyph_image(7, bench_glyph(g, cell_height)));
            }
            // An image's length is the next pair's offset minus its own, so the last glyph needs
            // this extra pair; numGlyphs does not count it.
            put_u16(d, 0);                                     // closing pair's glyphID
            put_u16(d, images.size());                         // closing pair's offset
            put_bytes(ebdt, images);
        } else {
            s.indexFormat = 5;
            s.imageFormat = 5;
            // Moved back by the decoys' slots, so that the first real glyph, at array index 500,
            // lands on the present end of ebdt. With 9-byte images and ebdt at 20000, the offset
            // is 15500, and 15500 + 9 * 500 = 20000. The resize above keeps the subtraction from
            // going below zero.
            s.imageDataOffset = static_cast<std::uint32_t>(ebdt.size() - image_size * decoys);
            put_u32(d, image_size);                            // imageSize
            // One set of metrics serves the whole group, which holds because bench_glyph gives all
            // glyphs of a height the same ones.
            put_bytes(d, big_metrics(bench_glyph(first, cell_height)));  // bigMetrics
            put_u32(d, decoys + (last - first + 1));          // numGlyphs
            for (int i = 0; i < decoys; ++i) put_u16(d, 60000 + i);  // glyphIdArray (decoys)
            for (int g = first; g <= last; ++g) {
                put_u16(d, g);                                 // glyphIdArray
                put_bytes(ebdt, glyph_image(5, bench_glyph(g, cell_height)));
            }
            // An odd number of 2-byte ids leaves the data off a 4-byte boundary: 501 ids after 16
            // bytes make 1018, padded to 1020.
            pad_to_4(d);
        }
        // Padding comes only after a whole group, as format 5 finds its images by multiplication
        // and allows no gaps between them.
        pad_to_4(ebdt);
        strike.subtables.push_back(std::move(s));
    }
    return strike;
}

// A strike whose glyphs are rows tall and stand on its lowest row, so that
// their ink spans its whole line of rows.
StrikeFields filled_strike(int widthMax, int rows, int glyphs, Bytes& ebdt)
{
    StrikeFields strike{static_cast<std::uint8_t>(widthMax), static_cast<std::int8_t>(rows - 1), -1, {}};
    std::vector<GlyphEntry> entries;
    // Asking for rows + 2 cancels the two rows bench_glyph leaves free: for 16 rows the ink is 16
    // tall with its top at 15, just what the strike's line declares.
    for (int g = 1; g <= glyphs; ++g) entries.push_back({static_cast<std::uint16_t>(g), bench_glyph(g, rows + 2)});
    // Index format 1 has 32-bit offsets, so all glyphs can go in one subtable without chunks.
    strike.subtables.push_back(make_subtable(1, 2, entries, ebdt));
    return strike;
}

// The typical font's strikes, then the two tall ones that are passed over.
std::vector<StrikeFields> tall_strikes(int glyphs, Bytes& ebdt)
{
    std::vector<StrikeFields> strikes;
    for (int h = 10; h <= 15; ++h) strikes.push_back(typical_strike(16, h, glyphs, ebdt));
    StrikeFields tall = typical_strike(15, 15, glyphs, ebdt);
    // Only the declared line grows, from 13 to 16 rows above the baseline and so to 18 in all; the
    // glyphs keep their 13 rows of ink.
    tall.maxBeforeBL = static_cast<std::int8_t>(tall.maxBeforeBL + 3);
    strikes.push_back(tall);
    strikes.push_back(filled_strike(16, 16, glyphs, ebdt));
    strikes.push_back(filled_strike(16, 24, glyphs, ebdt));
    return strikes;
}

Bytes font_of(const std::vector<StrikeFields>& strikes, const Bytes& ebdt, const Bytes& cmap)
{
    return bitmap_font(strikes, ebdt, cmap, name_table({{3, 1, 0x409, 6, utf16be("Bench")}}));
}

}  // namespace

// The last field of the result must equal the strikes that yield files, here six plus the tall
// one, because the benchmarks divide by it.
BenchFont typical_font()
{
    const auto units = mapped_units();
    const int glyphs = static_cast<int>(units.size());
    Bytes ebdt = new_ebdt();
    std::vector<StrikeFields> strikes;
    for (int h = 10; h <= 15; ++h) strikes.push_back(typical_strike(16, h, glyphs, ebdt));
    // Tall by its line, three rows above its glyphs' ink: measured, then converted.
    StrikeFields tall = typical_strike(15, 15, glyphs, ebdt);
    tall.maxBeforeBL = static_cast<std::int8_t>(tall.maxBeforeBL + 3);
    strikes.push_back(tall);
    return {"typical", font_of(strikes, ebdt, contiguous_cmap(units)), 7};
}

BenchFont worst_font()
{
    const auto units = mapped_units();
    const int glyphs = static_cast<int>(units.size());
    Bytes ebdt = new_ebdt();
    std::vector<StrikeFields> strikes;
    for (int h = 10; h <= 15; ++h) strikes.push_back(worst_strike(h, glyphs, ebdt));
    return {"worst", font_of(strikes, ebdt, segment_per_code_cmap(units)), 6};
}

BenchFont many_font()
{
    const auto units = mapped_units();
    const int glyphs = static_cast<int>(units.size());
    Bytes ebdt = new_ebdt();
    std::vector<StrikeFields> strikes;
    // Heights cycle through 10 to 15 while the declared width rises from 10 to 49, so no two
    // strikes share both. The glyphs' own size follows the height only.
    for (int k = 0; k < 40; ++k) strikes.push_back(typical_strike(10 + k, 10 + k % 6, glyphs, ebdt));
    return {"many", font_of(strikes, ebdt, contiguous_cmap(units)), 40};
}

// Nine strikes go into the font, but the count is 7, since the two filled ones give no files.
BenchFont tall_font()
{
    const auto units = mapped_units();
    Bytes ebdt = new_ebdt();
    const auto strikes = tall_strikes(static_cast<int>(units.size()), ebdt);
    return {"tall", font_of(strikes, ebdt, contiguous_cmap(units)), 7};
}

// Differs from tall_font only in the cmap and the name, so the two timings can be set against each
// other to show what the cmap layout costs.
BenchFont segments_font()
{
    const auto units = mapped_units();
    Bytes ebdt = new_ebdt();
    const auto strikes = tall_strikes(static_cast<int>(units.size()), ebdt);
    return {"segments", font_of(strikes, ebdt, segment_per_code_cmap(units)), 7};
}
