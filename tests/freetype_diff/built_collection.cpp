#include "built_collection.h"

#include <string>
#include <utility>
#include <vector>

#include "support/exclamation.h"

namespace {

Bytes head_table()
{
    Bytes t;
    put_u32(t, 0x00010000);  // version
    put_u32(t, 0x00010000);  // fontRevision
    put_u32(t, 0);           // checkSumAdjustment
    put_u32(t, 0x5F0F3CF5);  // magicNumber
    put_u16(t, 0);           // flags
    put_u16(t, 1024);        // unitsPerEm
    for (int i = 0; i < 16; ++i) put_u8(t, 0);  // created, modified
    for (int i = 0; i < 4; ++i) put_u16(t, 0);  // xMin, yMin, xMax, yMax
    put_u16(t, 0);  // macStyle
    put_u16(t, 8);  // lowestRecPPEM
    put_u16(t, 2);  // fontDirectionHint
    put_u16(t, 0);  // indexToLocFormat
    put_u16(t, 0);  // glyphDataFormat
    return t;
}

Bytes hhea_table()
{
    Bytes t;
    put_u32(t, 0x00010000);  // version
    put_u16(t, 800);         // ascender
    put_u16(t, 0xFF00);      // descender, -256
    put_u16(t, 0);           // lineGap
    put_u16(t, 1024);        // advanceWidthMax
    for (int i = 0; i < 3; ++i) put_u16(t, 0);  // minLeftSideBearing, minRightSideBearing, xMaxExtent
    put_u16(t, 1);  // caretSlopeRise
    put_u16(t, 0);  // caretSlopeRun
    for (int i = 0; i < 5; ++i) put_u16(t, 0);  // caretOffset, reserved
    put_u16(t, 0);  // metricDataFormat
    put_u16(t, 1);  // numberOfHMetrics
    return t;
}

Bytes hmtx_table(unsigned glyph_count)
{
    Bytes t;
    put_u16(t, 1024);  // advanceWidth
    put_u16(t, 0);     // lsb
    for (unsigned i = 1; i < glyph_count; ++i) put_u16(t, 0);  // leftSideBearings
    return t;
}

Bytes maxp_table(unsigned glyph_count)
{
    Bytes t;
    put_u32(t, 0x00005000);  // version 0.5
    put_u16(t, glyph_count);
    return t;
}

// Glyphs 1 and 2, '!' mapped to 1 and, when a_mapped, 'A' to 2.
std::vector<Table> member(const std::string& name, const Glyph& exclaim, bool a_mapped, bool line_metrics_unset)
{
    const Glyph box{{"#####", "#...#", "#...#", "#####"}, 0, 9, 6};
    Bytes ebdt = new_ebdt();
    const IndexSubtable s = make_subtable(1, 2, {{1, exclaim}, {2, box}}, ebdt);
    std::vector<std::pair<std::uint16_t, std::uint16_t>> map{{'!', 1}};
    if (a_mapped) map.push_back({'A', 2});
    std::vector<Table> tables = bitmap_font_tables({{16, 12, -3, {s}}}, ebdt, unicode_cmap(map),
                                                   name_table({{3, 1, 0x409, 4, utf16be(name)}}));
    for (Table& t : tables)
        if (t.tag == "EBLC" && line_metrics_unset) {
            patch_u8(t.data, bitmap_size_table_pos(0) + 24, 0);  // hori.maxBeforeBL
            patch_u8(t.data, bitmap_size_table_pos(0) + 25, 0);  // hori.minAfterBL
        }
    for (Table& t : freetype_required_tables(3)) tables.push_back(std::move(t));  // .notdef, then the two drawn
    return tables;
}

}  // namespace

std::vector<Table> freetype_required_tables(unsigned glyph_count)
{
    return {{"head", head_table()},
            {"hhea", hhea_table()},
            {"hmtx", hmtx_table(glyph_count)},
            {"maxp", maxp_table(glyph_count)}};
}

Bytes twin_collection()
{
    // Ten columns from bearingX 8: the last two fall outside the cell.
    const Glyph wide_bar{{"##########", "#........#", "##########"}, 8, 9, 12};
    return build_collection({{0x00010000, member("Twin", exclamation, true, false)},
                             {0x00010000, member("Twin", wide_bar, false, false)},
                             {0x00010000, member("Solo", exclamation, true, true)}});
}
