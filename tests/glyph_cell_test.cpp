/*
 * Checks how a bitmap glyph of a TrueType font becomes a cell 16 columns wide and 15 rows high.
 * Each test builds a small font in memory: glyph images go into an EBDT table, index subtables
 * that point at them go into a strike, and both are packed into one font. The first half reads a
 * single glyph straight from those bytes with cell_of and compares pictures. The second half
 * writes the font to a scratch directory, runs ttf2kelmu on it and checks its output, exit status
 * and the cells left in the A file. Tests that cut the font short count bytes from the start of a
 * table, so they depend on the order of the tables and of the images.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cells/cell_file.h"
#include "cells/code_order.h"
#include "cells/file_name.h"
#include "pipeline/compose_ahead.h"
#include "sfnt/glyph_image.h"
#include "sfnt/glyph_image.h"
#include "sfnt/strike.h"
#include "font_builder.h"
#include "support/font_image_of.h"
#include "support/fail_throws.h"
#include "support/cell_picture.h"
#include "support/code_cell.h"
#include "support/ten_by_three.h"
#include "support/exclamation.h"
#include "support/run_tool.h"

namespace {

// One pairing of index format (how a glyph's image is located) with image format (how its metrics
// and bits are stored). The pairs below are those the reader must accept; refused_cases holds
// pairs it must reject.
struct FormatCase {
    int indexFormat;
    int imageFormat;
};

class EveryFormat : public ::testing::TestWithParam<FormatCase> {};

// The same glyph goes through each of the 22 pairs and must give one and the same picture, so a
// fault in a single format shows as a difference from the shared expected cell and not from a
// picture of its own.
TEST_P(EveryFormat, GivesTheSameCell)
{
    const FormatCase c = GetParam();
    Bytes ebdt = new_ebdt();
    // The strike has widthMax 9, 12 rows above the baseline and 3 below, which makes a line of 12
    // - (-3) = 15 rows and fills the cell. make_subtable also puts the image into ebdt, so it has
    // to run before ebdt is packed into the font.
    const StrikeFields strike{9, 12, -3, {make_subtable(c.indexFormat, c.imageFormat, {{3, ten_by_three}}, ebdt)}};
    // The character map is empty because cell_of is asked for glyph 3 by number; no character code
    // is looked up here.
    const Bytes font = bitmap_font({strike}, ebdt, unicode_cmap({}));
    EXPECT_EQ(cell_of(font, 3), ten_by_three_cell);
}

// Image format 5 carries no metrics, so only index formats 2 and 5 take it.
INSTANTIATE_TEST_SUITE_P(GlyphCell, EveryFormat,
                         ::testing::Values(FormatCase{1, 1}, FormatCase{1, 2}, FormatCase{1, 6}, FormatCase{1, 7},
                                           FormatCase{3, 1}, FormatCase{3, 2}, FormatCase{3, 6}, FormatCase{3, 7},
                                           FormatCase{4, 1}, FormatCase{4, 2}, FormatCase{4, 6}, FormatCase{4, 7},
                                           FormatCase{2, 1}, FormatCase{2, 2}, FormatCase{2, 5}, FormatCase{2, 6},
                                           FormatCase{2, 7}, FormatCase{5, 1}, FormatCase{5, 2}, FormatCase{5, 5},
                                           FormatCase{5, 6}, FormatCase{5, 7}),
                         [](const auto& info) {
                             // Gives names such as index2_image5. GoogleTest needs each name to be
                             // unique within the suite and made of letters, digits and
                             // underscores, so a pair listed twice would be rejected.
                             return "index" + std::to_string(info.param.indexFormat) + "_image" +
                                    std::to_string(info.param.imageFormat);
                         });

// A strike's vertical extent, one glyph and the cell they must give. The glyph's numbers after its
// rows are left bearing, top bearing and advance; the advance is also the first argument of the
// expected picture, so it is compared along with the pixels.
struct PlacementCase {
    const char* name;
    // Rows above the baseline. Where the line height does not wrap, the glyph's top row lands at
    // maxBeforeBL - bearingY: 10 - 7 = 3 for seven_by_seven, 12 - 2 = 10 for twelve_wide.
    int maxBeforeBL;
    // The lowest row of the line, negative when below the baseline. Together with maxBeforeBL it
    // sets the line height, taken modulo 256, which may be under 15; seven_by_seven has 10 - (-2)
    // = 12, and its picture still has 15 rows, the last three blank.
    int minAfterBL;
    // Selects how the rows are packed: 1 pads each row to a whole byte, 2 runs the rows together
    // bit by bit, and 6 pads like 1 but carries the eight-byte metrics. Twelve columns over two
    // rows take 4 bytes when padded and 3 when run together, so the repeated glyphs exercise
    // different row steps.
    int imageFormat;
    Glyph glyph;
    Picture expected;
};

// The cases cover each edge of the cell. With left bearing 14 a three-column glyph keeps its
// columns 14 and 15 and loses the third, with 16 nothing is left, and with -3 the first three
// columns go while the rest begin at column 0. The advance is unaffected by clipping: the
// 20-column glyph still has width 20.
const PlacementCase placement_cases[] = {
    {"seven_by_seven", 10, -2, 2,
     {{"#######",
       "#.....#",
       "#.#.#.#",
       "#..#..#",
       "#.#.#.#",
       "#.....#",
       "#######"}, 0, 7, 8},
     cell_picture(8, {
         "................",
         "................",
         "................",
         "#######.........",
         "#.....#.........",
         "#.#.#.#.........",
         "#..#..#.........",
         "#.#.#.#.........",
         "#.....#.........",
         "#######.........",
         "................",
         "................",
         "................",
         "................",
         "................",
     })},
    // The second row starts at the 13th bit of the stream.
    {"twelve_wide", 12, -3, 2,
     {{"#.##.###.###",
       "##..#....#.#"}, 0, 2, 13},
     cell_picture(13, {
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "#.##.###.###....",
         "##..#....#.#....",
         "................",
         "................",
         "................",
     })},
    {"twelve_wide_byte_aligned_small_metrics", 12, -3, 1,
     {{"#.##.###.###",
       "##..#....#.#"}, 0, 2, 13},
     cell_picture(13, {
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "#.##.###.###....",
         "##..#....#.#....",
         "................",
         "................",
         "................",
     })},
    {"twelve_wide_byte_aligned_big_metrics", 12, -3, 6,
     {{"#.##.###.###",
       "##..#....#.#"}, 0, 2, 13},
     cell_picture(13, {
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "#.##.###.###....",
         "##..#....#.#....",
         "................",
         "................",
         "................",
     })},
    {"bearing_x_2", 12, -3, 2,
     {{"###",
       "#.#"}, 2, 2, 5},
     cell_picture(5, {
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "..###...........",
         "..#.#...........",
         "................",
         "................",
         "................",
     })},
    {"bearing_x_16_leaves_rows_empty", 12, -3, 2,
     {{"###",
       "#.#"}, 16, 2, 5},
     blank_picture(5)},
    {"bearing_x_14_clips_right", 12, -3, 2,
     {{"###",
       "#.#"}, 14, 2, 5},
     cell_picture(5, {
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "..............##",
         "..............#.",
         "................",
         "................",
         "................",
     })},
    // Columns left of the cell are dropped, not wrapped.
    {"negative_bearing_x_clips_left", 12, -3, 2,
     {{"###.#....#",
       "#.#.######"}, -3, 2, 7},
     cell_picture(7, {
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         ".#....#.........",
         ".######.........",
         "................",
         "................",
         "................",
     })},
    {"negative_bearing_x_byte_aligned", 12, -3, 6,
     {{"###.#....#",
       "#.#.######"}, -3, 2, 7},
     cell_picture(7, {
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         ".#....#.........",
         ".######.........",
         "................",
         "................",
         "................",
     })},
    {"height_0", 12, -3, 2, {{}, 0, 0, 6, 5}, blank_picture(6)},
    {"width_0_with_rows", 12, -3, 2, {{"", "", ""}, 0, 3, 4}, blank_picture(4)},
    // bearingY 13 puts the top row one above the cell and the bottom row one
    // below it: t = 15 - 17 - (-4 + 3) = -1.
    {"taller_than_cell", 12, -3, 2,
     {{".....", "....#", "...#.", "...##", "..#..", "..#.#", "..##.", "..###", ".#...",
       ".#..#", ".#.#.", ".#.##", ".##..", ".##.#", ".###.", ".####", "#...."}, 0, 13, 6},
     cell_picture(6, {
         "....#...........",
         "...#............",
         "...##...........",
         "..#.............",
         "..#.#...........",
         "..##............",
         "..###...........",
         ".#..............",
         ".#..#...........",
         ".#.#............",
         ".#.##...........",
         ".##.............",
         ".##.#...........",
         ".###............",
         ".####...........",
     })},
    // Each row consumes all 20 bits; the last four columns fall outside.
    {"wider_than_16", 12, -3, 2,
     {{"##..#...#...#...####",
       "#.#.#.#.#.#.#.#.#.#."}, 0, 2, 20},
     cell_picture(20, {
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "##..#...#...#...",
         "#.#.#.#.#.#.#.#.",
         "................",
         "................",
         "................",
     })},
    {"wider_than_16_byte_aligned", 12, -3, 1,
     {{"##..#...#...#...####",
       "#.#.#.#.#.#.#.#.#.#."}, 0, 2, 20},
     cell_picture(20, {
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "##..#...#...#...",
         "#.#.#.#.#.#.#.#.",
         "................",
         "................",
         "................",
     })},
    // H = (-120 - 125) mod 256 = 11; bottom 125 is the strike's lowest row,
    // so t = 11 - 2 - 0 = 9.
    {"wrapped_cell_height", -120, 125, 2,
     {{"#..#",
       ".##."}, 0, 127, 4},
     cell_picture(4, {
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "#..#............",
         ".##.............",
         "................",
         "................",
         "................",
         "................",
     })},
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

// Index format 1 is used throughout, so the cases differ only in metrics, image format and pixels.
TEST_P(Placement, PutsTheGlyphWhereTheMetricsSay)
{
    const PlacementCase& c = GetParam();
    Bytes ebdt = new_ebdt();
    // The casts are needed because the braces do not allow an int variable to narrow to a signed
    // byte. The values in the table must therefore fit -128 to 127, as the -120 and 125 of
    // wrapped_cell_height do.
    const StrikeFields strike{9, static_cast<std::int8_t>(c.maxBeforeBL), static_cast<std::int8_t>(c.minAfterBL),
                            {make_subtable(1, c.imageFormat, {{3, c.glyph}}, ebdt)}};
    const Bytes font = bitmap_font({strike}, ebdt, unicode_cmap({}));
    EXPECT_EQ(cell_of(font, 3), c.expected);
}

INSTANTIATE_TEST_SUITE_P(GlyphCell, Placement, ::testing::ValuesIn(placement_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the bytes the rows consume are read: a glyph whose last bitmap byte
// ends the file converts, even though its image size claims more.
TEST(GlyphCell, ReadsNoByteBeyondTheRows)
{
    // Two rows of three bits, run together by image format 5, are 101010 and fit in one byte with
    // two bits to spare.
    const Glyph g{{"#.#", ".#."}, 0, 2, 3};
    Bytes ebdt = new_ebdt();
    IndexSubtable s = make_subtable(2, 5, {{3, g}}, ebdt);
    // Index format 2 places a glyph at imageSize times its position in the subtable. Glyph 3 is
    // the first, so its position is 0 and the changed size does not move its image; only a reader
    // that fetched the whole claimed image would run past the end.
    patch_u32(s.data, 0, 64);  // imageSize, far more than the 1 byte used
    Bytes font = build_sfnt(0x00010000, {{"cmap", unicode_cmap({})},
                                         {"EBLC", build_eblc({{9, 12, -3, {s}}})},
                                         {"EBDT", ebdt}});
    // EBDT is last; drop its padding so the bitmap's byte is the file's last.
    font.resize(table_offset(font, 2) + s.imageDataOffset + 1);
    EXPECT_EQ(cell_of(font, 3), cell_picture(3, {
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        "#.#.............",
        ".#..............",
        "................",
        "................",
        "................",
    }));
}

// A glyph of height 0 reads no bitmap at all: its metrics may end the file.
TEST(GlyphCell, HeightZeroReadsNoBitmap)
{
    // Without rows there is nothing to take a width from, so the glyph gives it as a fifth number,
    // 5. The cell's width is still the advance, 6.
    const Glyph g{{}, 0, 0, 6, 5};
    Bytes ebdt = new_ebdt();
    const IndexSubtable s = make_subtable(1, 2, {{3, g}}, ebdt);
    Bytes font = build_sfnt(0x00010000, {{"cmap", unicode_cmap({})},
                                         {"EBLC", build_eblc({{9, 12, -3, {s}}})},
                                         {"EBDT", ebdt}});
    // Small metrics are five bytes: height, width, left bearing, top bearing and advance. The cut
    // falls directly after the advance, so reading even one bitmap byte would leave the file.
    font.resize(table_offset(font, 2) + s.imageDataOffset + 5);  // smallGlyphMetrics end the file
    EXPECT_EQ(cell_of(font, 3), blank_picture(6));
}

// Only the five horizontal bytes of bigGlyphMetrics are read, and an empty
// glyph's bitmap is not looked for, wherever it would start.
TEST(GlyphCell, ReadsNoMoreThanItUses)
{
    const Glyph g{{}, 0, 0, 6, 5};
    Bytes ebdt = new_ebdt();
    const IndexSubtable big = make_subtable(1, 7, {{3, g}}, ebdt);
    Bytes image_metrics_cut = build_sfnt(0x00010000, {{"cmap", unicode_cmap({})},
                                                      {"EBLC", build_eblc({{9, 12, -3, {big}}})},
                                                      {"EBDT", ebdt}});
    // Image format 7 stores eight bytes of metrics, and the cut keeps the first five, the last of
    // which is the advance. The expected width 6 comes from that final byte. metrics_outside keeps
    // one byte less and must fail.
    image_metrics_cut.resize(table_offset(image_metrics_cut, 2) + big.imageDataOffset + 5);
    EXPECT_EQ(cell_of(image_metrics_cut, 3), blank_picture(6));

    Bytes ebdt5 = new_ebdt();
    IndexSubtable far = make_subtable(5, 5, {{3, g}}, ebdt5);
    // Index format 5 keeps the metrics in the subtable itself, so moving the image offset leaves
    // them readable and spoils only the place where a bitmap would start.
    far.imageDataOffset = 0x100000;  // far past the end of the file
    const Bytes bitmap_far_away = bitmap_font({{9, 12, -3, {far}}}, ebdt5, unicode_cmap({}));
    EXPECT_EQ(cell_of(bitmap_far_away, 3), blank_picture(6));

    Bytes ebdt2 = new_ebdt();
    const IndexSubtable index_metrics = make_subtable(2, 5, {{3, ten_by_three}}, ebdt2);
    // EBLC goes last here, since index format 2 keeps the metrics in that table and the cut has to
    // fall inside them. The subtable ends with its eight metrics bytes and the table needs no
    // padding, so dropping three bytes removes exactly the vertical ones.
    Bytes index_metrics_cut = build_sfnt(0x00010000, {{"cmap", unicode_cmap({})},
                                                      {"EBDT", ebdt2},
                                                      {"EBLC", build_eblc({{9, 12, -3, {index_metrics}}})}});
    index_metrics_cut.resize(index_metrics_cut.size() - 3);  // vertBearingX, vertBearingY, vertAdvance
    // The 2 and 1 are the positions of EBLC and EBDT in this font, swapped from the order the
    // other fonts use.
    EXPECT_EQ(cell_of(index_metrics_cut, 3, 2, 1), ten_by_three_cell);
}

// Image format 2 brings its own metrics although index format 2 has some too, and the image's must
// win. If the subtable's were used, the glyph would start at column 7 and the cell would have
// width 30.
TEST(GlyphCell, ImageMetricsReplaceTheIndexMetrics)
{
    Bytes ebdt = new_ebdt();
    IndexSubtable s = make_subtable(2, 2, {{3, ten_by_three}}, ebdt);
    // The subtable's data starts with the four bytes of imageSize, hence the 4; within the
    // metrics, byte 2 is the left bearing and byte 4 the advance.
    patch_u8(s.data, 4 + 2, 7);   // bigMetrics.horiBearingX, unlike the image's 1
    patch_u8(s.data, 4 + 4, 30);  // bigMetrics.horiAdvance, unlike the image's 11
    const Bytes font = bitmap_font({{9, 12, -3, {s}}}, ebdt, unicode_cmap({}));
    EXPECT_EQ(cell_of(font, 3), ten_by_three_cell);
}

// --- formats the tool refuses, seen from the command line ---

struct RefusedCase {
    const char* name;
    int indexFormat;
    int imageFormat;
    // The text between the "  Error: " prefix and the line end, both of which the test adds.
    const char* message;
    // Number of complete cells in the A file, which is also the index of the cell that fails. In
    // this range cell i stands for code 0x20 + i, so '0' (0x30) gives 16 and 'A' (0x41) gives 33.
    int cells_left;
};

// The index format is examined for any glyph of the subtable's range, so '0'
// already fails; the image format only when a cell is made from an image.
const RefusedCase refused_cases[] = {
    {"index_format_0", 0, 2, "indexFormat 0 is not supported.", 16},
    {"index_format_6", 6, 2, "indexFormat 6 is not supported.", 16},
    {"index_format_65535", 65535, 2, "indexFormat 65535 is not supported.", 16},
    {"image_format_0", 1, 0, "imageFormat 0 is not supported.", 33},
    {"image_format_3", 1, 3, "imageFormat 3 is not supported.", 33},
    {"image_format_4", 3, 4, "imageFormat 4 is not supported.", 33},
    {"image_format_10", 4, 10, "imageFormat 10 is not supported.", 33},
    {"image_format_5_index_1", 1, 5, "imageFormat 5 is not supported with indexFormat 1.", 33},
    {"image_format_5_index_3", 3, 5, "imageFormat 5 is not supported with indexFormat 3.", 33},
    {"image_format_5_index_4", 4, 5, "imageFormat 5 is not supported with indexFormat 4.", 33},
};

class RefusedFormatEndToEnd : public ::testing::TestWithParam<RefusedCase> {};

// '!' (A cell 1) has a good glyph, '0' (cell 16) a glyph without image in the
// refused subtable and 'A' (cell 33) one with an image there: the A file ends
// after the complete cells before the failing one.
TEST_P(RefusedFormatEndToEnd, LeavesTheCellsBeforeTheGlyph)
{
    const RefusedCase& c = GetParam();
    Bytes ebdt = new_ebdt();
    const IndexSubtable good = make_subtable(1, 2, {{1, exclamation}}, ebdt);
    // Glyph 2 is in the subtable's range but has no image. It needs the index format to be
    // understood, yet never reaches the image format, and this is what separates the rows that
    // stop at 16 from those that stop at 33.
    const IndexSubtable refused =
        make_subtable(c.indexFormat, c.imageFormat, {{2, std::nullopt}, {3, ten_by_three}}, ebdt);
    const Bytes font = bitmap_font({{9, 12, -3, {good, refused}}}, ebdt,
                                   unicode_cmap({{'!', 1}, {'0', 2}, {'A', 3}}));
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", font);
    const ToolRun run = run_ttf2kelmu({"f.ttf"}, dir.path());
    // The name is built from the strike: widthMax 9 gives 09, and 12 + 3 rows give 15. The file is
    // announced before the failure, so this line appears even though the run ends with an error.
    EXPECT_EQ(run.out, "  Microsoft TrueType/OpenType\nWriting sbit09x15A.bin\n");
    EXPECT_EQ(run.err, std::string("  Error: ") + c.message + "\n");
    EXPECT_EQ(run.status, 1);
    // The exact list also shows that no J file was begun once the A file failed.
    EXPECT_EQ(list_files(dir.path()), (std::vector<std::string>{"f.ttf", "sbit09x15A.bin"}));
    const Bytes a = read_file_bytes(dir.path() / "sbit09x15A.bin");
    // A cell takes 32 bytes, so 16 cells are 512 bytes and 33 are 1056. This must be an ASSERT:
    // the loop below reads that many bytes and would run past a shorter buffer.
    ASSERT_EQ(a.size(), 32u * c.cells_left);
    for (int i = 0; i < c.cells_left; ++i)
        EXPECT_EQ(picture_of(a.data() + 32 * i), i == 1 ? exclamation_cell : blank_picture(9)) << "cell " << i;
}

INSTANTIATE_TEST_SUITE_P(GlyphCell, RefusedFormatEndToEnd, ::testing::ValuesIn(refused_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- reads past the end of the file ---

struct OutsideCase {
    const char* name;
    // A function and not a finished font, so each font is built inside its own test.
    Bytes (*make)();
    const char* message;
};

// 'A' maps to glyph 0xFFFF in a subtable that claims every glyph but holds
// two offsets: its offsetArray entry lies far past the end of the file.
Bytes offset_array_outside()
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable good = make_subtable(1, 2, {{1, exclamation}}, ebdt);
    Bytes data;
    put_u32(data, 0);  // offsetArray[0]
    put_u32(data, 0);  // offsetArray[1]
    // Covers glyphs 2 to 0xFFFF with index format 1 and image format 2. Glyph 0xFFFF is entry
    // 65533 of the array, 262132 bytes in, while the data holds 8 bytes. Glyph 1 stays outside the
    // range and is found in the good subtable.
    const IndexSubtable wide{2, 0xFFFF, 1, 2, 4, data};
    return bitmap_font({{9, 12, -3, {good, wide}}}, ebdt, unicode_cmap({{'!', 1}, {'A', 0xFFFF}}));
}

// The last glyph's bitmap is cut by the end of the file.
Bytes glyph_bitmap_outside()
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable good = make_subtable(1, 2, {{1, exclamation}}, ebdt);
    const Glyph tall{{"##", "##", "##", "##", "##", "##", "##", "##"}, 0, 8, 3};  // 2 bitmap bytes
    // This has to be the last image added to ebdt, because everything behind the cut is lost; the
    // image of '!' lies before it and survives.
    const IndexSubtable cut = make_subtable(1, 2, {{3, tall}}, ebdt);
    Bytes font = bitmap_font({{9, 12, -3, {good, cut}}}, ebdt, unicode_cmap({{'!', 1}, {'A', 3}}));
    // Keeps the five metrics bytes and one of the two bitmap bytes. The first four rows could
    // still be read, but the cell must not be written in part: the test expects the file to end
    // before it.
    font.resize(table_offset(font, 2) + cut.imageDataOffset + 5 + 1);
    return font;
}

// The metrics are cut after four of the five bytes that are used, so the failure comes before any
// bitmap byte is looked for.
Bytes metrics_outside()
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable good = make_subtable(1, 2, {{1, exclamation}}, ebdt);
    const IndexSubtable cut = make_subtable(1, 7, {{3, ten_by_three}}, ebdt);
    Bytes font = bitmap_font({{9, 12, -3, {good, cut}}}, ebdt, unicode_cmap({{'!', 1}, {'A', 3}}));
    font.resize(table_offset(font, 2) + cut.imageDataOffset + 4);  // horiAdvance cut off
    return font;
}

// 'A' reaches glyphIdArray through an idRangeOffset that points past the end
// of the file.
Bytes glyph_id_array_outside()
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable good = make_subtable(1, 2, {{1, exclamation}}, ebdt);
    // Each segment is start, end, delta and range offset. For '!' the delta is 1 - 33, stored as
    // 65504, and 33 + 65504 wraps modulo 65536 to glyph 1. For 'A' the offset 0xFFFE points 65534
    // bytes ahead, far beyond this small font. The closing 0xFFFF segment is required by cmap
    // format 4 and maps to glyph 0.
    const Bytes cmap = cmap_table({{3, 1, cmap_format4({{'!', '!', std::uint16_t(1 - '!'), 0}, {'A', 'A', 0, 0xFFFE}, {0xFFFF, 0xFFFF, 1, 0}}), std::nullopt}});
    return bitmap_font({{9, 12, -3, {good}}}, ebdt, cmap);
}

// Every font here must map '!' to a good glyph and fail first at 'A', since the test has 33 cells
// and the picture of '!' fixed in its checks.
const OutsideCase outside_cases[] = {
    {"glyph_id_array", glyph_id_array_outside, "glyphIdArray lies outside the file."},
    {"offset_array", offset_array_outside, "offsetArray lies outside the file."},
    {"glyph_bitmap", glyph_bitmap_outside, "glyph bitmap lies outside the file."},
    {"big_glyph_metrics", metrics_outside, "bigGlyphMetrics lies outside the file."},
};

class ReadOutsideEndToEnd : public ::testing::TestWithParam<OutsideCase> {};

// A read outside the file has to end the run in the same way as a refused format: one error line,
// status 1, and an A file holding whole cells only.
TEST_P(ReadOutsideEndToEnd, EndsWithOneLineAndTheCompleteCells)
{
    const OutsideCase& c = GetParam();
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", c.make());
    const ToolRun run = run_ttf2kelmu({"f.ttf"}, dir.path());
    EXPECT_EQ(run.out, "  Microsoft TrueType/OpenType\nWriting sbit09x15A.bin\n");
    EXPECT_EQ(run.err, std::string("  Error: ") + c.message + "\n");
    EXPECT_EQ(run.status, 1);
    const Bytes a = read_file_bytes(dir.path() / "sbit09x15A.bin");
    ASSERT_EQ(a.size(), 33u * 32);
    // Cell 1 is '!'. The other codes before 'A' have no glyph and give blank cells of width 9, the
    // strike's widthMax.
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(picture_of(a.data() + 32 * i), i == 1 ? exclamation_cell : blank_picture(9)) << "cell " << i;
}

INSTANTIATE_TEST_SUITE_P(GlyphCell, ReadOutsideEndToEnd, ::testing::ValuesIn(outside_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
