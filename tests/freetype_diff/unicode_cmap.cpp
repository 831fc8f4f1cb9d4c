/*
 * Finds a font's (3,1) format 4 cmap subtable once, then looks up single 16-bit codes in it. The
 * result of the first step keeps only a pointer to the font bytes, the subtable's position and the
 * segment count, so each lookup reads the segment arrays from the font again.
 */
#include "unicode_cmap.h"

#include "big_endian.h"

UnicodeCmap read_unicode_cmap(const std::vector<std::uint8_t>& font, std::uint64_t sfnt)
{
    const std::uint64_t cmap = find_last_table(font, "cmap", "cmap", sfnt);
    const std::uint32_t numTables = be_u16(font, cmap + 2, "numTables");
    for (std::uint32_t i = 0; i < numTables; ++i) {
        const std::uint64_t record = cmap + 4 + 8 * std::uint64_t(i);
        if (be_u16(font, record, "platformID") != 3 || be_u16(font, record + 2, "encodingID") != 1) continue;
        const std::uint64_t subtable = cmap + be_u32(font, record + 4, "offset");
        if (be_u16(font, subtable, "format") != 4) throw std::runtime_error("(3,1) cmap is not format 4");
        return {&font, subtable, be_u16(font, subtable + 6, "segCountX2") / 2};
    }
    throw std::runtime_error("no (3,1) cmap");
}

int cmap_glyph(const UnicodeCmap& cmap, std::uint32_t unit)
{
    const std::vector<std::uint8_t>& font = *cmap.font;
    const std::uint64_t ends = cmap.subtable + 14;
    // The extra 2 skips the pad word after endCode. With 4 segments the arrays start at 14, 24, 32
    // and 40.
    const std::uint64_t starts = ends + 2 * std::uint64_t(cmap.segCount) + 2;
    const std::uint64_t deltas = starts + 2 * std::uint64_t(cmap.segCount);
    const std::uint64_t range_offsets = deltas + 2 * std::uint64_t(cmap.segCount);
    for (std::uint32_t i = 0; i < cmap.segCount; ++i) {
        if (unit > be_u16(font, ends + 2 * i, "endCode")) continue;
        const std::uint32_t start = be_u16(font, starts + 2 * i, "startCode");
        // Segments ascend by endCode, so the first one ending at or after unit is the only
        // candidate; a later start means a gap.
        if (unit < start) return -1;
        const std::uint32_t delta = be_u16(font, deltas + 2 * i, "idDelta");
        const std::uint64_t range_offset_pos = range_offsets + 2 * i;
        const std::uint32_t range_offset = be_u16(font, range_offset_pos, "idRangeOffset");
        // idDelta works modulo 65536: unit 0x41 with delta 0xFFE0 gives glyph 0x21.
        if (range_offset == 0) return static_cast<int>((unit + delta) & 0xFFFF);
        // idRangeOffset counts bytes from its own position: offset 4 and a unit 2 past start read
        // 8 bytes further on.
        const std::uint32_t g =
            be_u16(font, range_offset_pos + 2 * (range_offset / 2 + unit - start), "glyphIdArray");
        return g == 0 ? 0 : static_cast<int>((g + delta) & 0xFFFF);
    }
    return -1;
}
