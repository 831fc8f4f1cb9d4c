// The rows of freetype_diff_fuzzer's table of what may rightly differ, each
// shown on a font built here: FreeType's cell (built by the oracle) and the
// converter's differ as the row says, and the fuzz target's comparison puts
// the difference in that row and finds nothing outside the table.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "built_collection.h"
#include "eblc_strikes.h"
#include "font_builder.h"
#include "freetype_cell.h"
#include "freetype_compare.h"
#include "support/cell_picture.h"
#include "support/code_cell.h"

namespace {

// A font FreeType opens: cmap, EBLC, EBDT (directory entries 0, 1 and 2),
// then head (unitsPerEm 1024, every advance 1024 in hmtx), hhea, hmtx and
// maxp; edit, where given, changes the tables first.
Bytes readable_font(const std::vector<StrikeFields>& strikes, const Bytes& ebdt, const Bytes& cmap,
                    unsigned num_glyphs = 64, const std::function<void(std::vector<Table>&)>& edit = {})
{
    std::vector<Table> tables = bitmap_font_tables(strikes, ebdt, cmap);
    for (Table& t : freetype_required_tables(num_glyphs)) tables.push_back(std::move(t));
    if (edit) edit(tables);
    return build_sfnt(0x00010000, tables);
}

// The strikes' usual line: H 15 from 12 above the baseline, widthMax 9.
StrikeFields strike_of(std::vector<IndexSubtable> subtables, std::uint8_t bitDepth = 1)
{
    return {9, 12, -3, std::move(subtables), bitDepth};
}

struct FreeTypeCell {
    Picture cell;
    CellSource source;
    std::string note;
};

// The oracle's cell of glyph g in strike 0 as FreeType loads it.
FreeTypeCell freetype_cell(const Bytes& font, unsigned g)
{
    FT_Library library = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    FreeTypeCell out{{}, CellSource::oracle_error, "FreeType does not open the font"};
    if (FT_New_Memory_Face(library, font.data(), FT_Long(font.size()), 0, &face) == 0) {
        if (face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0) {
            const Expected e = glyph_cell(face, g, read_eblc_strikes(font).at(0));
            out = {picture_of(e.cell.data()), e.source, e.note};
        } else {
            out.note = "FreeType selects no strike";
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return out;
}

// The fuzz target's comparison of the whole font; findings are kept.
struct Compared {
    Counts counts;
    std::vector<std::string> findings;
};

Compared compare(const Bytes& font)
{
    Compared c;
    compare_with_freetype(font.data(), font.size(), c.counts,
                          [&](const std::string& text) { c.findings.push_back(text); });
    return c;
}

std::string joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& t : texts) all += t;
    return all;
}

// Glyph 1, 'A': "A" drawn 5 x 7 from the baseline; a bar for other glyphs.
const Glyph letter_a{{"..#..", ".#.#.", "#...#", "#####", "#...#", "#...#", "#...#"}, 0, 7, 6};
const Glyph bar{{"#####"}, 0, 1, 6};
const Bytes a_and_b = unicode_cmap({{'A', 1}});

const Picture a_cell = cell_picture(6, {
    "................",
    "................",
    "................",
    "................",
    "................",
    "..#.............",
    ".#.#............",
    "#...#...........",
    "#####...........",
    "#...#...........",
    "#...#...........",
    "#...#...........",
    "................",
    "................",
    "................",
});

// The row the comparison puts the font's differences in, and nothing
// outside the table.
void expect_row(const Bytes& font, Row row)
{
    const Compared c = compare(font);
    EXPECT_EQ(c.findings.size(), 0u) << joined(c.findings);
    EXPECT_GT(c.counts.cells_compared, 0);
    EXPECT_GT(c.counts.rows[row], 0) << "row " << freetype_rows[row].name;
    for (int r = 0; r < row_count; ++r)
        if (r != row && r != row_twins && r != row_refused) {
            EXPECT_EQ(c.counts.rows[r], 0) << "row " << freetype_rows[r].name;
        }
}

// Row 1: glyph 1's next offset leaves it 3 of the 10 bytes its rows use;
// the converter reads them on into glyph 2's slot, FreeType refuses it.
TEST(FreeTypeRows, ShortSlotIsDrawnFromTheRowsTheMetricsGive)
{
    Bytes ebdt = new_ebdt();
    IndexSubtable s = make_subtable(1, 2, {{1, letter_a}, {2, bar}}, ebdt);
    patch_u32(s.data, 4, 8);  // glyph 2's offset, glyph 1's end: 5 bytes of metrics and 3 of rows
    const Bytes font = readable_font({strike_of({s})}, ebdt, a_and_b);
    EXPECT_EQ(cell_of(font, 1), a_cell);
    EXPECT_EQ(freetype_cell(font, 1).source, CellSource::no_image);
    expect_row(font, row_short_data);
    EXPECT_GT(compare(font).counts.short_data_from_beyond, 0);
    const SlotCheck slots = check_slots(font.data(), font.size());
    // Glyph 2's slot now starts inside glyph 1's rows, read as its metrics:
    // short too, but the last image.
    EXPECT_EQ(slots.listed, 2);
    EXPECT_EQ(slots.short_slots, 2);
    EXPECT_EQ(slots.into_next_image, 1);
}

// Row 2: the slot of glyph 1, the last image, runs 100 bytes past the end
// of EBDT; its 10 bytes lie inside.
TEST(FreeTypeRows, SlotPastTheEndOfEbdtIsDrawn)
{
    Bytes ebdt = new_ebdt();
    IndexSubtable s = make_subtable(1, 2, {{1, letter_a}}, ebdt);
    patch_u32(s.data, 4, 110);
    const Bytes font = readable_font({strike_of({s})}, ebdt, a_and_b);
    EXPECT_EQ(cell_of(font, 1), a_cell);
    EXPECT_EQ(freetype_cell(font, 1).source, CellSource::no_image);
    expect_row(font, row_slot_past_ebdt);
}

// Row 3: composite glyph 3 is glyph 2 and glyph 9, which no subtable holds.
TEST(FreeTypeRows, CompositeDrawsTheComponentsThatResolve)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable parts = make_subtable(1, 2, {{2, bar}}, ebdt);
    Glyph composite{std::vector<std::string>(3, "......"), 1, 9, 7};
    composite.components = {{2, 0, 1}, {9, 0, 0}};
    const IndexSubtable top = make_subtable(1, 9, {{3, composite}}, ebdt);
    const Bytes font = readable_font({strike_of({parts, top})}, ebdt, unicode_cmap({{'C', 3}}));
    // The box's top row is cell row 12 - 9 = 3; the bar is one below.
    Picture expected = blank_picture(7);
    expected[1 + 4] = ".#####..........";
    EXPECT_EQ(cell_of(font, 3), expected);
    EXPECT_EQ(freetype_cell(font, 3).source, CellSource::no_image);
    expect_row(font, row_composite_refused);
}

// Row 4: a strike of bitDepth 3 is read 1 bit a pixel.
TEST(FreeTypeRows, OddBitDepthIsReadAsOneBit)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable s = make_subtable(1, 2, {{1, letter_a}}, ebdt);
    const Bytes font = readable_font({strike_of({s}, 3)}, ebdt, a_and_b);
    EXPECT_EQ(cell_of(font, 1), a_cell);
    EXPECT_NE(freetype_cell(font, 1).source, CellSource::glyph);
    expect_row(font, row_bit_depth);
}

// Row 5: glyph 1 is 5 x 3 in image format 2, 15 bits of rows in 2 bytes,
// with a third byte after them, as long as its rows byte-aligned.
TEST(FreeTypeRows, BitAlignedImageOfByteAlignedLengthIsReadBitAligned)
{
    const Glyph zig{{"#...#", ".#.#.", "..#.."}, 0, 3, 9};
    Bytes ebdt = new_ebdt();
    IndexSubtable s = make_subtable(1, 2, {{1, zig}}, ebdt);
    patch_u32(s.data, 4, 5 + 3);
    const Bytes font = readable_font({strike_of({s})}, ebdt, a_and_b);
    Picture expected = blank_picture(9);
    expected[1 + 9] = "#...#...........";
    expected[1 + 10] = ".#.#............";
    expected[1 + 11] = "..#.............";
    EXPECT_EQ(cell_of(font, 1), expected);
    const FreeTypeCell freetype = freetype_cell(font, 1);
    EXPECT_EQ(freetype.source, CellSource::glyph);
    EXPECT_NE(freetype.cell, expected);
    expect_row(font, row_format2_bytes);
}

// Row 6: numberOfIndexSubTables claims 20 entries, past the end of EBLC
// but inside the file.
TEST(FreeTypeRows, SubtableArrayPastEblcKeepsTheEntriesInTheFile)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable s = make_subtable(1, 2, {{1, letter_a}}, ebdt);
    const Bytes font = readable_font({strike_of({s})}, ebdt, a_and_b, 64, [](std::vector<Table>& tables) {
        patch_u32(tables[1].data, bitmap_size_table_pos(0) + 8, 20);
    });
    EXPECT_EQ(cell_of(font, 1), a_cell);
    EXPECT_NE(freetype_cell(font, 1).source, CellSource::glyph);
    expect_row(font, row_subtables_past_eblc);
}

// Row 7: 'B' maps to glyph 2, which no subtable holds: blank at widthMax
// here, an empty glyph of hmtx's advance (1024 units, the whole ppem 15)
// in FreeType.
TEST(FreeTypeRows, UnlistedGlyphIsBlank)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable s = make_subtable(1, 2, {{1, letter_a}}, ebdt);
    const Bytes font = readable_font({strike_of({s})}, ebdt, unicode_cmap({{'A', 1}, {'B', 2}}));
    EXPECT_EQ(cell_of(font, 2), blank_picture(9));
    const FreeTypeCell freetype = freetype_cell(font, 2);
    EXPECT_EQ(freetype.source, CellSource::glyph);
    EXPECT_EQ(freetype.cell, blank_picture(15));
    expect_row(font, row_unlisted_glyph);
}

// Row 8: two EBLC tables over one EBDT; glyph 1 is "A" by the first and a
// bar by the second, which the converter reads.
TEST(FreeTypeRows, TwoCopiesOfEblcReadTheLast)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable first = make_subtable(1, 2, {{1, letter_a}}, ebdt);
    const IndexSubtable second = make_subtable(1, 2, {{1, bar}}, ebdt);
    const Bytes font = readable_font({strike_of({first})}, ebdt, a_and_b, 64, [&](std::vector<Table>& tables) {
        tables.insert(tables.begin() + 2, {"EBLC", build_eblc({strike_of({second})})});
    });
    Picture expected = blank_picture(6);
    expected[0] = "advance 6, high byte 0";
    expected[1 + 11] = "#####...........";
    EXPECT_EQ(written_cell(font, 1, 2, 3), written_cell(readable_font({strike_of({second})}, ebdt, a_and_b), 1));
    EXPECT_EQ(picture_of(written_cell(font, 1, 2, 3).data()), expected);
    EXPECT_EQ(freetype_cell(font, 1).cell, a_cell);
    expect_row(font, row_other_tables);
}

// Row 9: a font that names U+FF5E's character U+301C only; the cell of
// JIS 0x2141 takes it, on both sides.
TEST(FreeTypeRows, OtherUnicodeFormsAgreeAndAreCounted)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable s = make_subtable(1, 2, {{1, letter_a}}, ebdt);
    const Bytes font = readable_font({strike_of({s})}, ebdt, unicode_cmap({{0x301C, 1}}));
    const Compared c = compare(font);
    EXPECT_EQ(c.findings.size(), 0u) << joined(c.findings);
    EXPECT_GT(c.counts.rows[row_twins], 0);
    EXPECT_EQ(c.counts.cells_equal, c.counts.cells_compared);
}

// Row 10: glyph 2 in image format 3 ends the converter's strike at the
// first cell that reaches it; FreeType reads the strike.
TEST(FreeTypeRows, ARefusedStrikeIsCountedNotCompared)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable s = make_subtable(1, 2, {{1, letter_a}}, ebdt);
    const IndexSubtable refused = make_subtable(1, 3, {{2, bar}}, ebdt);
    const Bytes font = readable_font({strike_of({s, refused})}, ebdt, unicode_cmap({{'A', 1}, {'B', 2}}));
    const Compared c = compare(font);
    EXPECT_EQ(c.findings.size(), 0u) << joined(c.findings);
    EXPECT_EQ(c.counts.rows[row_refused], 1);
    EXPECT_EQ(c.counts.cells_compared, 'B' - 0x20);  // the A file's cells from ' ' up to 'A'
    EXPECT_EQ(c.counts.cells_equal, c.counts.cells_compared);
}

// Row 11: maxp gives 2 glyphs; glyph 3, 'C', has an image.
TEST(FreeTypeRows, GlyphPastNumGlyphsIsDrawn)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable s = make_subtable(1, 2, {{3, letter_a}}, ebdt);
    const Bytes font = readable_font({strike_of({s})}, ebdt, unicode_cmap({{'C', 3}}), 2);
    EXPECT_EQ(cell_of(font, 3), a_cell);
    EXPECT_EQ(freetype_cell(font, 3).source, CellSource::no_image);
    expect_row(font, row_past_num_glyphs);
}

// Row 12: the EBLC record's length ends the table before glyph 1's
// subtable, which the file still holds.
TEST(FreeTypeRows, IndexSubtablePastEblcIsRead)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable s = make_subtable(1, 2, {{1, letter_a}}, ebdt);
    Bytes font = readable_font({strike_of({s})}, ebdt, a_and_b);
    patch_u32(font, table_record_pos(1) + 12, 8 + 48 + 8);  // the strike and its array, not the subtable
    EXPECT_EQ(cell_of(font, 1), a_cell);
    EXPECT_NE(freetype_cell(font, 1).cell, a_cell);
    expect_row(font, row_index_past_eblc);
}

// Row 13: a 1 x 5 component of image format 2 at column 1 of the composite;
// FreeType's blit at that column loses the last two rows.
TEST(FreeTypeRows, ComponentAtAnOddColumnIsDrawnWhole)
{
    const Glyph stroke{{"#", ".", "#", "#", "#"}, 0, 0, 2};
    Bytes ebdt = new_ebdt();
    const IndexSubtable part = make_subtable(1, 2, {{10, stroke}}, ebdt);
    Glyph composite{std::vector<std::string>(11, "............"), 0, 11, 12};
    composite.components = {{10, 1, 1}};
    const IndexSubtable top = make_subtable(1, 9, {{20, composite}}, ebdt);
    const Bytes font = readable_font({strike_of({part, top})}, ebdt, unicode_cmap({{0x3042, 20}}));
    Picture expected = blank_picture(12);
    expected[0] = "advance 12, high byte 0";
    for (int row : {2, 4, 5, 6}) expected[1 + std::size_t(row)] = ".#..............";
    EXPECT_EQ(cell_of(font, 20), expected);
    const FreeTypeCell freetype = freetype_cell(font, 20);
    EXPECT_EQ(freetype.source, CellSource::glyph);
    EXPECT_NE(freetype.cell, expected);
    expect_row(font, row_component_shift);
}

// Overlapping components inside a 12 x 11 box, as in the format 9
// composites of crafted fonts: each is drawn at its offset and ink adds up,
// on both sides; where FreeType leaves a pixel of such a composite clear,
// it is its blit of a bit-aligned component at an odd column (row 13).
TEST(FreeTypeRows, OverlappingComponentsAddUp)
{
    const Glyph block{{"####", "#..#", "####"}, 0, 0, 5};
    Glyph composite{std::vector<std::string>(11, "............"), 0, 11, 12};
    composite.components = {{10, 0, 0}, {10, 2, 1}, {10, 8, 1}, {10, 7, 2}};
    const Picture expected = cell_picture(12, {
        "................",
        "####............",
        "#.####..####....",
        "####.#.#####....",
        "..####.#####....",
        ".......####.....",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
    });
    for (int format : {1, 2}) {
        SCOPED_TRACE("component image format " + std::to_string(format));
        Bytes ebdt = new_ebdt();
        const IndexSubtable part = make_subtable(1, format, {{10, block}}, ebdt);
        const IndexSubtable top = make_subtable(1, 9, {{20, composite}}, ebdt);
        const Bytes font = readable_font({strike_of({part, top})}, ebdt, unicode_cmap({{0x3042, 20}}));
        EXPECT_EQ(cell_of(font, 20), expected);
        const Compared c = compare(font);
        EXPECT_EQ(c.findings.size(), 0u) << joined(c.findings);
        EXPECT_EQ(freetype_cell(font, 20).cell, expected);
    }
}

// Row 14: glyph 1 listed twice in index format 4, first with no bytes.
TEST(FreeTypeRows, SecondListingWithBytesIsTaken)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable s = make_subtable(4, 2, {{1, std::nullopt}, {1, letter_a}}, ebdt);
    const Bytes font = readable_font({strike_of({s})}, ebdt, a_and_b);
    EXPECT_EQ(cell_of(font, 1), a_cell);
    EXPECT_EQ(freetype_cell(font, 1).source, CellSource::no_image);
    expect_row(font, row_first_listing_empty);
}

// Row 16: a space of 0 x 0 pixels and advance 4 in index format 2 with
// imageSize 0, as fonttosfnt writes it.
TEST(FreeTypeRows, EmptyImageKeepsItsAdvance)
{
    Glyph space{{}, 0, 0, 4};
    Bytes ebdt = new_ebdt();
    const IndexSubtable s = make_subtable(2, 5, {{1, space}}, ebdt);
    const Bytes font = readable_font({strike_of({s})}, ebdt, unicode_cmap({{' ', 1}}));
    EXPECT_EQ(cell_of(font, 1), blank_picture(4));
    EXPECT_EQ(freetype_cell(font, 1).source, CellSource::no_image);
    expect_row(font, row_empty_image);
    EXPECT_EQ(check_slots(font.data(), font.size()).short_slots, 0);
}

// Row 15: BDF glyphs whose text is damaged: 'A' has a row of one hex digit
// in a box two bytes wide, 'B' is given twice.
TEST(FreeTypeRows, DamagedBdfGlyphsAreNotCompared)
{
    const std::string bdf =
        "STARTFONT 2.1\nFONT -Test-Damaged-Medium-R-Normal--12-120-75-75-C-120-ISO10646-1\n"
        "SIZE 12 75 75\nFONTBOUNDINGBOX 12 12 0 -2\nSTARTPROPERTIES 4\nCHARSET_REGISTRY \"ISO10646\"\n"
        "CHARSET_ENCODING \"1\"\nFONT_ASCENT 10\nFONT_DESCENT 2\nENDPROPERTIES\nCHARS 3\n"
        "STARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 12 0\nBBX 11 2 0 0\nBITMAP\nFFE0\n8\nENDCHAR\n"
        "STARTCHAR B\nENCODING 66\nSWIDTH 1000 0\nDWIDTH 12 0\nBBX 4 1 0 0\nBITMAP\nF0\nENDCHAR\n"
        "STARTCHAR B2\nENCODING 66\nSWIDTH 1000 0\nDWIDTH 12 0\nBBX 4 1 0 0\nBITMAP\n90\nENDCHAR\n"
        "ENDFONT\n";
    const Bytes font(bdf.begin(), bdf.end());
    const Compared c = compare(font);
    EXPECT_EQ(c.findings.size(), 0u) << joined(c.findings);
    EXPECT_GE(c.counts.rows[row_bdf_damaged], 1);
    EXPECT_GT(c.counts.cells_equal, 0);
}

TEST(FreeTypeRows, DamagedBdfHeaderIsCountedNotAFinding)
{
    // FONT_ASCENT and FONT_DESCENT given twice: FreeType keeps a line of 12
    // rows, the converter one of 18, tall, measured on its glyphs.
    const std::string bdf =
        "STARTFONT 2.1\nFONT -Test-Twice-Medium-R-Normal--12-120-75-75-C-120-ISO10646-1\n"
        "SIZE 12 75 75\nFONTBOUNDINGBOX 12 12 0 -2\nSTARTPROPERTIES 6\nCHARSET_REGISTRY \"ISO10646\"\n"
        "CHARSET_ENCODING \"1\"\nFONT_ASCENT 10\nFONT_DESCENT 2\nFONT_ASCENT 13\nFONT_DESCENT 5\n"
        "ENDPROPERTIES\nCHARS 1\n"
        "STARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 12 0\nBBX 4 2 0 0\nBITMAP\nF0\n90\nENDCHAR\n"
        "ENDFONT\n";
    const Bytes font(bdf.begin(), bdf.end());
    const Compared c = compare(font);
    EXPECT_EQ(c.findings.size(), 0u) << joined(c.findings);
    EXPECT_EQ(c.counts.rows[row_bdf_line_damaged], 1);
    // The same font with each property once agrees line and cells.
    std::string plain = bdf;
    plain.replace(plain.find("FONT_ASCENT 13\nFONT_DESCENT 5\n"), 30, "");
    plain.replace(plain.find("STARTPROPERTIES 6"), 17, "STARTPROPERTIES 4");
    const Compared p = compare(Bytes(plain.begin(), plain.end()));
    EXPECT_EQ(p.findings.size(), 0u) << joined(p.findings);
    EXPECT_EQ(p.counts.rows[row_bdf_line_damaged], 0);
    EXPECT_GT(p.counts.cells_equal, 0);
}

}  // namespace
