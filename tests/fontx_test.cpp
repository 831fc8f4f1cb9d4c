// The FONTX2 front end, called directly on fonts built field by field: its
// header, refusals, block count, codes and strike.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cell_layout.h"
#include "cells/code_order.h"
#include "fontx/fontx_font.h"
#include "fontx_builder.h"
#include "support/cell_picture.h"
#include "support/fail_throws.h"
#include "support/font_image_of.h"
#include "support/run_tool.h"
#include "support/shift_jis_oracle.h"
#include "x11_builder.h"

namespace {

// What the front end handed over for one file.
struct ReadFontx {
    std::vector<std::string> lines;
    int converted = 0;
    FontStrikes strikes;
    std::string prefix;
    std::vector<Cell> cells;  // the A file's, then the J file's, for a strike the cell holds
    std::string failure;
};

ReadFontx read_fontx(const Bytes& bytes)
{
    ReadFontx r;
    const FontOut out{[&](const std::string& line) { r.lines.push_back(line); },
                      [&](const FontStrikes& strikes, const PrefixBuffer& prefix) {
                          ++r.converted;
                          r.strikes = strikes;
                          r.prefix = prefix.text;
                          if (strikes.strikes.size() != 1 || strikes.strikes[0].line.cell_height > cell_rows) return;
                          r.cells.resize(strike_cells);
                          int complete = 0;
                          strikes.strikes[0].start()(r.cells, 0, complete);
                      }};
    r.failure = failure_of([&] { read_fontx_fonts(font_image(bytes), out); });
    return r;
}

int a_index(int byte) { return byte < 0x80 ? byte - 0x20 : 0x60 + (byte - 0xA1); }
int j_index(int jis) { return a_file_cells + ((jis >> 8) - 0x21) * jis_grid_side + ((jis & 0xFF) - 0x21); }

// The cell a glyph's picture makes: drawn from the cell's top-left, clipped
// to its 16 columns and 15 rows.
Picture picture_cell(int advance, const std::vector<std::string>& rows)
{
    std::vector<std::string> cell(cell_rows, blank_row);
    for (std::size_t r = 0; r < rows.size() && r < cell.size(); ++r)
        for (std::size_t x = 0; x < rows[r].size() && x < blank_row.size(); ++x)
            if (rows[r][x] == '#') cell[r][x] = '#';
    return cell_picture(advance, cell);
}

Picture cell_at(const ReadFontx& r, int n)
{
    if (r.cells.size() != std::size_t(strike_cells)) return {"no cells"};
    return picture_of(r.cells[std::size_t(n)].bytes);
}

// The cells that are not the widthMax blank, by index.
std::vector<int> drawn_cells(const ReadFontx& r, int widthMax)
{
    std::vector<int> drawn;
    const Picture blank = blank_picture(widthMax);
    for (int n = 0; n < int(r.cells.size()); ++n)
        if (cell_at(r, n) != blank) drawn.push_back(n);
    return drawn;
}

// A double-byte font whose glyph i is numbered_rows(i).
Bytes numbered_font(const std::string& name, int width, int height, const std::vector<FontxBlockSpec>& blocks)
{
    Bytes f = fontx_double_byte_header(name, width, height, blocks);
    for (std::size_t i = 0; i < fontx_glyph_count(blocks); ++i)
        put_bytes(f, fontx_glyph(width, height, numbered_rows(int(i), width)));
    return f;
}

Bytes numbered_single_byte_font(const std::string& name, int width, int height)
{
    Bytes f = fontx_single_byte_header(name, width, height);
    for (int b = 0; b < 256; ++b) put_bytes(f, fontx_glyph(width, height, numbered_rows(b, width)));
    return f;
}

int shift_jis_code(int jis)
{
    const auto [lead, trail] = shift_jis_of(jis >> 8, jis & 0xFF);
    return lead << 8 | trail;
}

// The ten twins, each with the JIS X 0208 code code page 932 reads as the
// same character: row 0x2D's approximately-equal, identical, integral,
// square root, up tack, angle, because, intersection and union; U+FFE2 in
// row 0x7C.
const std::pair<int, int> twins[] = {{0x2D70, 0x2262}, {0x2D71, 0x2261}, {0x2D72, 0x2269}, {0x2D75, 0x2265},
                                     {0x2D76, 0x225D}, {0x2D77, 0x225C}, {0x2D7A, 0x2268}, {0x2D7B, 0x2241},
                                     {0x2D7C, 0x2240}, {0x7C7B, 0x224C}};

// The JIS X 0208 code whose glyph the cell takes where its own code has none.
int twin_of(int jis)
{
    for (const auto& [cell, code] : twins)
        if (cell == jis) return code;
    return -1;
}

// --- the header ---

TEST(FontxHeader, RecognisedBySignatureAlone)
{
    struct Case {
        std::string bytes;
        bool fontx;
    };
    const Case cases[] = {
        {"FONTX2", true},
        {std::string("FONTX2\0\0", 8), true},
        {"FONTX2 whatever follows", true},
        {"FONTX", false},
        {"FONTX1", false},
        {"fontx2", false},
        {" FONTX2", false},
        {"", false},
    };
    for (const Case& c : cases) {
        Bytes b;
        put_text(b, c.bytes);
        EXPECT_EQ(is_fontx(font_image(b)), c.fontx) << c.bytes;
    }
}

TEST(FontxHeader, FieldsGiveTheLineTheGlyphsAndTheirPlace)
{
    // Width 12: rows of two bytes, so glyph b stands 20 * b bytes on.
    const ReadFontx r = read_fontx(numbered_single_byte_font("SHOWA   ", 12, 10));
    ASSERT_EQ(r.failure, "(no failure)");
    EXPECT_EQ(r.lines, (std::vector<std::string>{"  FONTX2 bitmap font, single-byte codes"}));
    EXPECT_EQ(r.converted, 1);
    EXPECT_EQ(r.prefix, "SHOWA");
    ASSERT_EQ(r.strikes.strikes.size(), 1u);
    const StrikeLine& line = r.strikes.strikes[0].line;
    EXPECT_EQ(line.widthMax, 12);
    EXPECT_EQ(line.cell_height, 10);
    EXPECT_EQ(line.ascent, 10);
    EXPECT_FALSE(r.strikes.strikes[0].tall);
    EXPECT_FALSE(r.strikes.failure);
    // The A cell of byte b takes glyph b; the J file is blank.
    for (const int b : {0x20, 0x41, 0x7F, 0xA1, 0xB6, 0xDF})
        EXPECT_EQ(cell_at(r, a_index(b)), picture_cell(12, numbered_rows(b, 12))) << std::hex << b;
    EXPECT_EQ(drawn_cells(r, 12).size(), std::size_t(a_file_cells));
}

TEST(FontxHeader, KindOfCodesFromTheFlagAndTheBlocks)
{
    struct Case {
        const char* name;
        std::vector<FontxBlockSpec> blocks;
        const char* line;
    };
    const Case cases[] = {
        {"shift_jis", {{0x8140, 0x8142}, {0x889F, 0x88A0}}, "  FONTX2 bitmap font, Shift_JIS codes"},
        {"no_blocks", {}, "  FONTX2 bitmap font, Shift_JIS codes"},
        {"unicode", {{0x0020, 0x007E}}, "  FONTX2 bitmap font, Unicode codes"},
        {"one_block_below", {{0x8140, 0x8142}, {0x813F, 0x813F}}, "  FONTX2 bitmap font, Unicode codes"},
        // Kanji alone from U+8140 up cannot be told from Shift_JIS.
        {"unicode_kanji_only", {{0x8868, 0x8868}, {0x9577, 0x9577}}, "  FONTX2 bitmap font, Shift_JIS codes"},
        // Its start decides where a block lies.
        {"block_across", {{0x8000, 0x8200}}, "  FONTX2 bitmap font, Unicode codes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadFontx r = read_fontx(numbered_font("KIND    ", 8, 8, c.blocks));
        EXPECT_EQ(r.failure, "(no failure)");
        EXPECT_EQ(r.lines, (std::vector<std::string>{c.line}));
        EXPECT_EQ(r.converted, 1);
    }
}

TEST(FontxHeader, NamePrefixUpToZeroWithoutTrailingSpacesFiltered)
{
    struct Case {
        std::string name;  // 8 bytes
        const char* prefix;
    };
    const Case cases[] = {
        {"MISAKI  ", "MISAKI"},
        {"K12     ", "K12"},
        {"TWELVE12", "TWELVE12"},
        {std::string("AB\0CD   ", 8), "AB"},
        {std::string("AB \0CD  ", 8), "AB"},
        {"GO THIC ", "GO THIC"},
        {" LEAD   ", " LEAD"},
        // The byte filter comes after the spaces are dropped.
        {"A/B:C?  ", "ABC"},
        {"AB ?    ", "AB "},
        {"X\xA9Y     ", "X(c)Y"},
        {"J\x82\xA0     ", "J"},
        {"        ", "???"},
        {std::string("\0ABCDEFG", 8), "???"},
        {"??**//  ", "???"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.name.size(), 8u);
        const ReadFontx r = read_fontx(numbered_font(c.name, 8, 8, {{0x8140, 0x8140}}));
        EXPECT_EQ(r.failure, "(no failure)");
        EXPECT_EQ(r.prefix, c.prefix) << c.name;
    }
}

// --- refusals ---

TEST(FontxRefusal, EachWithTheLineThatSaysWhatIsWrong)
{
    const Bytes good_single = numbered_single_byte_font("REFUSED ", 8, 8);
    const Bytes good_double = numbered_font("REFUSED ", 8, 8, {{0x8140, 0x8141}, {0x8143, 0x8143}});
    const auto cut = [](Bytes b, std::size_t size) {
        b.resize(size);
        return b;
    };
    const auto patched = [](Bytes b, std::size_t pos, unsigned v) {
        patch_u8(b, pos, v);
        return b;
    };
    struct Case {
        const char* name;
        Bytes font;
        std::vector<std::string> lines;
        std::string failure;
    };
    const std::vector<std::string> single_line{"  FONTX2 bitmap font, single-byte codes"};
    const std::vector<std::string> shift_jis_line{"  FONTX2 bitmap font, Shift_JIS codes"};
    const Case cases[] = {
        {"signature_alone", cut(good_single, 6), {}, "the FONTX2 header lies outside the file."},
        {"no_code_flag", cut(good_single, 16), {}, "the FONTX2 header lies outside the file."},
        {"no_block_count", cut(good_double, 17), {}, "the FONTX2 header lies outside the file."},
        {"width_0", patched(good_single, 14, 0), {}, "the FONTX2 font's width is 0."},
        {"height_0", patched(good_double, 15, 0), {}, "the FONTX2 font's height is 0."},
        {"code_flag_2", patched(good_single, 16, 2), {},
         "the FONTX2 code flag is 2, neither 0 (single-byte codes) nor 1 (double-byte)."},
        {"block_table_cut", cut(good_double, 18 + 4 + 3), {},
         "the FONTX2 block table of 2 blocks lies outside the file."},
        {"block_count_past_the_table", patched(good_double, 17, 200), {},
         "the FONTX2 block table of 200 blocks lies outside the file."},
        {"block_start_past_end", patched(good_double, 18 + 4 + 1, 0x82), shift_jis_line,
         "FONTX2 block 2 of 2 starts at 0x8243, past its end 0x8143."},
        {"single_byte_glyphs_cut", cut(good_single, good_single.size() - 1), single_line,
         "the FONTX2 font's 256 glyphs of 8 bytes from byte 17 lie outside the file."},
        {"double_byte_glyphs_cut", cut(good_double, good_double.size() - 1), shift_jis_line,
         "the FONTX2 font's 3 glyphs of 8 bytes from byte 26 lie outside the file."},
        {"double_byte_no_glyphs", cut(good_double, 26), shift_jis_line,
         "the FONTX2 font's 3 glyphs of 8 bytes from byte 26 lie outside the file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadFontx r = read_fontx(c.font);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(r.lines, c.lines);
        EXPECT_EQ(r.converted, 0);
    }
}

// --- the block count ---

// count blocks of one code each from 0x8140 on, glyphs 16 wide so that
// each of them differs.
std::vector<FontxBlockSpec> one_code_blocks(int count)
{
    std::vector<FontxBlockSpec> blocks;
    for (int i = 0; i < count; ++i) blocks.push_back({std::uint16_t(0x8140 + 2 * i), std::uint16_t(0x8140 + 2 * i)});
    return blocks;
}

// The rows of a glyph 16 wide as the file holds them at pos.
std::vector<std::string> rows_at(const Bytes& font, std::size_t pos, int height)
{
    std::vector<std::string> rows;
    for (int r = 0; r < height; ++r) {
        const unsigned word = unsigned(font[pos + 2 * std::size_t(r)]) << 8 | font[pos + 2 * std::size_t(r) + 1];
        std::string row;
        for (int bit = 15; bit >= 0; --bit) row += (word >> bit & 1) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Every cell of a font of one_code_blocks whose first blocks_read blocks
// are read: block i's code takes glyph i, its 4 bytes where the table of
// that many blocks ends, and so does its twin; every other cell is blank.
void expect_blocks_read(const ReadFontx& r, const Bytes& font, int blocks_read)
{
    const std::size_t glyphs_pos = 18 + 4 * std::size_t(blocks_read);
    const auto block_of = [&](int jis) {
        const int sj = shift_jis_code(jis);
        return sj >= 0x8140 && (sj - 0x8140) % 2 == 0 && (sj - 0x8140) / 2 < blocks_read ? (sj - 0x8140) / 2 : -1;
    };
    for (int n = 0; n < strike_cells; ++n) {
        const CellCode code = code_of_cell(n);
        const int jis = code.j1 << 8 | code.j2;
        int i = code.j1 ? block_of(jis) : -1;
        if (i < 0 && twin_of(jis) >= 0) i = block_of(twin_of(jis));
        if (i >= 0) {
            ASSERT_EQ(cell_at(r, n), picture_cell(16, rows_at(font, glyphs_pos + 4 * std::size_t(i), 2)))
                << std::hex << jis;
        } else {
            ASSERT_EQ(cell_at(r, n), blank_picture(16)) << n;
        }
    }
}

TEST(FontxBlockCount, ReadFromTheFileSizeWhereTheDeclaredCountFallsShort)
{
    struct Case {
        const char* name;
        int blocks;    // in the file; the count byte holds their low byte
        int padding;   // bytes after the glyphs, or cut from them when negative
        std::vector<std::string> lines;
        int blocks_read;
        int count_byte = -1;  // the block count, where not the blocks' low byte
    };
    const std::string kind = "  FONTX2 bitmap font, Shift_JIS codes";
    const Case cases[] = {
        {"declared_fits", 200, 0, {kind}, 200},
        {"one_overflow", 257, 0, {kind, "  FONTX2 block count 1 read as 257 from the file's size"}, 257},
        {"two_overflows", 600, 0, {kind, "  FONTX2 block count 88 read as 600 from the file's size"}, 600},
        {"declared_zero", 256, 0, {kind, "  FONTX2 block count 0 read as 256 from the file's size"}, 256},
        // None fits exactly: the declared count holds, the rest of the file
        // past its glyphs trailing bytes.
        {"none_fits_longer", 257, 1, {kind}, 1},
        {"none_fits_shorter", 257, -1, {kind}, 1},
        {"none_fits_padded", 300, 128, {kind}, 44},
        // 256k, never 128k.
        {"half_overflow", 129, 0, {kind}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes font = numbered_font("OVER    ", 16, 2, one_code_blocks(c.blocks));
        font.resize(std::size_t(std::ptrdiff_t(font.size()) + c.padding), 0x1A);
        if (c.count_byte >= 0) patch_u8(font, 17, unsigned(c.count_byte));
        const ReadFontx r = read_fontx(font);
        ASSERT_EQ(r.failure, "(no failure)");
        EXPECT_EQ(r.lines, c.lines);
        expect_blocks_read(r, font, c.blocks_read);
        // Where the count fits, the glyphs are the font's own.
        if (c.padding == 0 && c.count_byte < 0) {
            EXPECT_EQ(cell_at(r, j_index(0x2123)), picture_cell(16, numbered_rows(1, 16)));
        }
    }
}

TEST(FontxBlockCount, NoLongerCountTakesABlockWhoseStartIsPastItsEnd)
{
    // Block 100 of 257 starts one past its end: were it a block of no
    // glyphs, the 257 would end where the file does, one glyph short. No
    // count that takes it can be the file's, so the declared 1 holds.
    Bytes font = numbered_font("BACK    ", 16, 2, one_code_blocks(257));
    patch_u8(font, 18 + 4 * 100, 0x09);  // block 100's start, low byte: 0x8209, its end 0x8208
    font.resize(font.size() - 4);
    const ReadFontx r = read_fontx(font);
    ASSERT_EQ(r.failure, "(no failure)");
    EXPECT_EQ(r.lines, (std::vector<std::string>{"  FONTX2 bitmap font, Shift_JIS codes"}));
    expect_blocks_read(r, font, 1);
}

TEST(FontxBlockCount, RefusedWhenNoCountFitsAndTheDeclaredOneOverrunsTheFile)
{
    // Glyphs of 8,160 bytes: the table of 257 blocks is there, and 100
    // bytes after it, short of the glyph of the declared 1.
    Bytes font = fontx_double_byte_header("HUGE    ", 255, 255, one_code_blocks(257));
    font.resize(font.size() + 100);
    const ReadFontx r = read_fontx(font);
    EXPECT_EQ(r.failure, "the FONTX2 font's 1 glyphs of 8160 bytes from byte 22 lie outside the file.");
    EXPECT_EQ(r.lines, (std::vector<std::string>{"  FONTX2 bitmap font, Shift_JIS codes"}));
    EXPECT_EQ(r.converted, 0);
}

// --- trailing bytes ---

TEST(FontxTrailingBytes, IgnoredPastTheLastGlyph)
{
    const Bytes single = numbered_single_byte_font("PAD     ", 8, 8);
    const Bytes twice = numbered_font("PAD     ", 8, 8, {{0x8140, 0x8145}, {0x889F, 0x88A2}});
    for (const Bytes& font : {single, twice}) {
        const ReadFontx plain = read_fontx(font);
        ASSERT_EQ(plain.failure, "(no failure)");
        // Old tools padded files to 128-byte records.
        for (const unsigned fill : {0x00u, 0x1Au, 0xFFu}) {
            Bytes padded = font;
            padded.resize((padded.size() / 128 + 1) * 128, std::uint8_t(fill));
            const ReadFontx r = read_fontx(padded);
            EXPECT_EQ(r.failure, "(no failure)");
            EXPECT_EQ(r.lines, plain.lines);
            EXPECT_EQ(r.prefix, plain.prefix);
            ASSERT_EQ(r.cells.size(), plain.cells.size());
            for (std::size_t n = 0; n < r.cells.size(); ++n)
                ASSERT_EQ(cell_at(r, int(n)), cell_at(plain, int(n))) << n;
        }
    }
}

// --- codes ---

TEST(FontxShiftJis, JCellsByTheirShiftJisCodes)
{
    // A code in each stretch of the lead byte, rows odd and even, the last
    // row's last column.
    const int jis[] = {0x2121, 0x2122, 0x227E, 0x2421, 0x3021, 0x5E7E, 0x5F21, 0x6021, 0x7426, 0x7E7E};
    std::vector<FontxBlockSpec> blocks;
    for (const int j : jis) blocks.push_back({std::uint16_t(shift_jis_code(j)), std::uint16_t(shift_jis_code(j))});
    // Glyph 10 answers a code of no cell.
    blocks.push_back({0xFFFF, 0xFFFF});
    const ReadFontx r = read_fontx(numbered_font("SJIS    ", 8, 4, blocks));
    ASSERT_EQ(r.failure, "(no failure)");
    std::vector<int> expected;
    for (std::size_t i = 0; i < std::size(jis); ++i) {
        expected.push_back(j_index(jis[i]));
        EXPECT_EQ(cell_at(r, j_index(jis[i])), picture_cell(8, numbered_rows(int(i), 8))) << std::hex << jis[i];
    }
    std::sort(expected.begin(), expected.end());
    // The A file is blank.
    EXPECT_EQ(drawn_cells(r, 8), expected);
}

TEST(FontxShiftJis, TwinsFromJisX0208WhereTheCodeHasNoGlyph)
{
    // JIS 0x2268 (because) and 0x224C (not sign), and the code of row 0x2D's
    // because in Shift_JIS, 0x879A.
    const std::vector<std::string> because{"#.#", ".#."};
    const std::vector<std::string> negation{"###", "..#"};
    const std::vector<std::string> own{"###"};
    const auto font = [&](bool with_own) {
        std::vector<FontxBlockSpec> blocks{{0x81E6, 0x81E6}, {0x81CA, 0x81CA}};
        if (with_own) blocks.push_back({0x879A, 0x879A});
        Bytes f = fontx_double_byte_header("TWIN    ", 8, 4, blocks);
        put_bytes(f, fontx_glyph(8, 4, because));
        put_bytes(f, fontx_glyph(8, 4, negation));
        if (with_own) put_bytes(f, fontx_glyph(8, 4, own));
        return f;
    };
    const ReadFontx r = read_fontx(font(false));
    ASSERT_EQ(r.failure, "(no failure)");
    EXPECT_EQ(cell_at(r, j_index(0x2268)), picture_cell(8, because));
    EXPECT_EQ(cell_at(r, j_index(0x2D7A)), picture_cell(8, because));
    EXPECT_EQ(cell_at(r, j_index(0x224C)), picture_cell(8, negation));
    EXPECT_EQ(cell_at(r, j_index(0x7C7B)), picture_cell(8, negation));
    EXPECT_EQ(drawn_cells(r, 8),
              (std::vector<int>{j_index(0x224C), j_index(0x2268), j_index(0x2D7A), j_index(0x7C7B)}));
    // A glyph of the cell's own code comes first.
    const ReadFontx with_own = read_fontx(font(true));
    EXPECT_EQ(cell_at(with_own, j_index(0x2D7A)), picture_cell(8, own));
    EXPECT_EQ(cell_at(with_own, j_index(0x2268)), picture_cell(8, because));
}

TEST(FontxShiftJis, EveryTwinTakesItsJisX0208Glyph)
{
    // Glyphs for all of row 0x22.
    const std::vector<FontxBlockSpec> blocks{
        {std::uint16_t(shift_jis_code(0x2221)), std::uint16_t(shift_jis_code(0x227E))}};
    const ReadFontx r = read_fontx(numbered_font("ROW2    ", 8, 2, blocks));
    ASSERT_EQ(r.failure, "(no failure)");
    std::vector<int> expected;
    for (int c = 0x21; c <= 0x7E; ++c) expected.push_back(j_index(0x2200 | c));
    for (const auto& [cell, jis] : twins) {
        expected.push_back(j_index(cell));
        EXPECT_EQ(cell_at(r, j_index(cell)), cell_at(r, j_index(jis))) << std::hex << cell;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(drawn_cells(r, 8), expected);
}

TEST(FontxUnicode, EveryCellThroughCodePage932)
{
    struct Coded {
        std::uint16_t unit;
        int cell;  // its index
    };
    // U+0041 and halfwidth katakana in the A file; kanji, the ideographic
    // space and code page 932's U+2252 in the J file, which reads U+2252 at
    // 0x2262 and again at 0x2D70.
    const Coded coded[] = {
        {0x0041, a_index(0x41)}, {0xFF71, a_index(0xB1)}, {0x3000, j_index(0x2121)},
        {0x2252, j_index(0x2262)}, {0x4E9C, j_index(0x3021)}, {0x9ED2, j_index(0x3975)},
    };
    std::vector<FontxBlockSpec> blocks;
    for (const Coded& c : coded) blocks.push_back({c.unit, c.unit});
    const ReadFontx r = read_fontx(numbered_font("UNI     ", 8, 3, blocks));
    ASSERT_EQ(r.failure, "(no failure)");
    EXPECT_EQ(r.lines, (std::vector<std::string>{"  FONTX2 bitmap font, Unicode codes"}));
    std::vector<int> expected;
    for (std::size_t i = 0; i < std::size(coded); ++i) {
        expected.push_back(coded[i].cell);
        EXPECT_EQ(cell_at(r, coded[i].cell), picture_cell(8, numbered_rows(int(i), 8))) << std::hex << coded[i].unit;
    }
    expected.push_back(j_index(0x2D70));
    EXPECT_EQ(cell_at(r, j_index(0x2D70)), cell_at(r, j_index(0x2262)));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(drawn_cells(r, 8), expected);
}

TEST(FontxUnicode, OtherFormWhereCodePage932sFormHasNoGlyph)
{
    // WAVE DASH for code page 932's FULLWIDTH TILDE at 0x2141, YEN SIGN for
    // its REVERSE SOLIDUS at byte 0x5C; MINUS SIGN stays unused where
    // FULLWIDTH HYPHEN-MINUS, code page 932's own at 0x215D, is there.
    const std::vector<FontxBlockSpec> blocks{{0x301C, 0x301C}, {0x00A5, 0x00A5}, {0x2212, 0x2212}, {0xFF0D, 0xFF0D}};
    const ReadFontx r = read_fontx(numbered_font("FORMS   ", 8, 3, blocks));
    ASSERT_EQ(r.failure, "(no failure)");
    EXPECT_EQ(cell_at(r, j_index(0x2141)), picture_cell(8, numbered_rows(0, 8)));
    EXPECT_EQ(cell_at(r, a_index(0x5C)), picture_cell(8, numbered_rows(1, 8)));
    EXPECT_EQ(cell_at(r, j_index(0x215D)), picture_cell(8, numbered_rows(3, 8)));
    EXPECT_EQ(drawn_cells(r, 8), (std::vector<int>{a_index(0x5C), j_index(0x2141), j_index(0x215D)}));
}

TEST(FontxUnicode, KanjiAloneFromU8140UpReadAsShiftJis)
{
    // U+8868 is the kanji of JIS 0x493D. Read as Shift_JIS, 0x8868 is JIS
    // 0x2F49, in a row JIS X 0208 leaves empty; the kanji's own cell stays
    // blank.
    const ReadFontx r = read_fontx(numbered_font("KANJI   ", 8, 3, {{0x8868, 0x8868}}));
    ASSERT_EQ(r.failure, "(no failure)");
    EXPECT_EQ(r.lines, (std::vector<std::string>{"  FONTX2 bitmap font, Shift_JIS codes"}));
    EXPECT_EQ(drawn_cells(r, 8), (std::vector<int>{j_index(0x2F49)}));
}

TEST(FontxBlocks, OverlappingBlocksTheFirstThatHoldsACodeGivesItsGlyph)
{
    // Glyphs 0-2 for 0x8140-0x8142, 3-5 for 0x8141-0x8143, 6 for 0x8144.
    const ReadFontx r =
        read_fontx(numbered_font("OVERLAP ", 8, 2, {{0x8140, 0x8142}, {0x8141, 0x8143}, {0x8144, 0x8144}}));
    ASSERT_EQ(r.failure, "(no failure)");
    const std::pair<int, int> cells[] = {{0x2121, 0}, {0x2122, 1}, {0x2123, 2}, {0x2124, 5}, {0x2125, 6}};
    std::vector<int> expected;
    for (const auto& [jis, glyph] : cells) {
        expected.push_back(j_index(jis));
        EXPECT_EQ(cell_at(r, j_index(jis)), picture_cell(8, numbered_rows(glyph, 8))) << std::hex << jis;
    }
    EXPECT_EQ(drawn_cells(r, 8), expected);
}

// --- the strike ---

TEST(FontxStrike, Width17ClippedAtSixteenColumns)
{
    const std::vector<std::string> full(4, std::string(17, '#'));
    const std::vector<std::string> right{"................#", "#...............#"};
    Bytes font = fontx_double_byte_header("WIDE    ", 17, 4, {{0x8140, 0x8142}});
    put_bytes(font, fontx_glyph(17, 4, full));
    put_bytes(font, fontx_glyph(17, 4, right));
    put_bytes(font, fontx_glyph(17, 4, numbered_rows(0x5A5A, 16)));
    const ReadFontx r = read_fontx(font);
    ASSERT_EQ(r.failure, "(no failure)");
    EXPECT_EQ(r.strikes.strikes[0].line.widthMax, 17);
    EXPECT_EQ(cell_at(r, j_index(0x2121)), picture_cell(17, full));
    EXPECT_EQ(cell_at(r, j_index(0x2122)), picture_cell(17, {"................", "#..............."}));
    // Rows of three bytes: the third glyph starts 24 bytes on.
    EXPECT_EQ(cell_at(r, j_index(0x2123)), picture_cell(17, numbered_rows(0x5A5A, 16)));
    EXPECT_EQ(cell_at(r, j_index(0x2124)), blank_picture(17));
    EXPECT_EQ(cell_at(r, 0), blank_picture(17));
}

TEST(FontxStrike, TallerThanTheCellPassedOverWithBothHeights)
{
    for (const int height : {15, 16, 24, 255}) {
        SCOPED_TRACE(height);
        const std::vector<std::string> bar(std::size_t(height), "#");
        Bytes font = fontx_double_byte_header("TALL    ", 8, height, {{0x8140, 0x8140}});
        put_bytes(font, fontx_glyph(8, height, bar));
        const ReadFontx r = read_fontx(font);
        ASSERT_EQ(r.failure, "(no failure)");
        ASSERT_EQ(r.converted, 1);
        ASSERT_EQ(r.strikes.strikes.size(), 1u);
        const StrikeSource& s = r.strikes.strikes[0];
        EXPECT_EQ(s.line.cell_height, height);
        EXPECT_EQ(s.line.ascent, height);
        if (height <= cell_rows) {
            EXPECT_FALSE(s.tall);
            EXPECT_EQ(cell_at(r, j_index(0x2121)), picture_cell(8, bar));
        } else {
            ASSERT_TRUE(s.tall);
            EXPECT_EQ(s.tall->cell_height, height);
            EXPECT_EQ(s.tall->ink_rows, height);
        }
    }
}

// --- end to end ---

std::vector<std::uint8_t> file_of(const ReadFontx& r, CellFileKind kind)
{
    std::vector<std::uint8_t> bytes;
    const int first = kind == CellFileKind::a ? 0 : a_file_cells;
    const int end = kind == CellFileKind::a ? a_file_cells : strike_cells;
    for (int n = first; n < end; ++n) {
        const Cell& cell = r.cells[std::size_t(n)];
        bytes.insert(bytes.end(), cell.bytes, cell.bytes + cell_size);
    }
    return bytes;
}

Bytes tall_font()
{
    Bytes f = fontx_double_byte_header("TALL    ", 8, 16, {{0x8140, 0x8140}});
    put_bytes(f, fontx_glyph(8, 16, {"#"}));
    return f;
}

TEST(FontxEndToEnd, LinesFilesAndRefusals)
{
    Bytes overflowed = numbered_font("K12     ", 12, 12, one_code_blocks(300));
    Bytes cut = numbered_font("CUT     ", 8, 8, {{0x8140, 0x8141}});
    cut.pop_back();
    struct Case {
        const char* name;
        Bytes font;
        std::string out;
        std::string err;
        std::vector<std::string> files;  // beside the font
    };
    const Case cases[] = {
        {"single_byte", numbered_single_byte_font("MISAKI  ", 8, 8),
         "  FONTX2 bitmap font, single-byte codes\nWriting MISAKI08x 8A.bin\nWriting MISAKI08x 8J.bin\n", "",
         {"MISAKI08x 8A.bin", "MISAKI08x 8J.bin"}},
        {"shift_jis_overflowed", overflowed,
         "  FONTX2 bitmap font, Shift_JIS codes\n  FONTX2 block count 44 read as 300 from the file's size\n"
         "Writing K1212x12A.bin\nWriting K1212x12J.bin\n",
         "", {"K1212x12A.bin", "K1212x12J.bin"}},
        {"unicode_no_name", numbered_font(std::string(8, ' '), 7, 14, {{0x0020, 0x007E}, {0x3000, 0x3002}}),
         "  FONTX2 bitmap font, Unicode codes\nWriting sbit07x14A.bin\nWriting sbit07x14J.bin\n", "",
         {"sbit07x14A.bin", "sbit07x14J.bin"}},
        {"height_16", tall_font(),
         "  FONTX2 bitmap font, Shift_JIS codes\n"
         "  Strike 08x16: cell height 16 is above 15 and its glyphs need 16 rows, passed over\n"
         "  Nothing written: no strike of 15 rows or fewer\n",
         "", {}},
        {"width_0", fontx_single_byte_header("ZERO    ", 0, 8), "", "  Error: the FONTX2 font's width is 0.\n", {}},
        {"glyphs_cut", cut, "  FONTX2 bitmap font, Shift_JIS codes\n",
         "  Error: the FONTX2 font's 2 glyphs of 8 bytes from byte 22 lie outside the file.\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file_bytes(dir.path() / "font.fnt", c.font);
        const ToolRun run = run_ttf2kelmu({"font.fnt"}, dir.path());
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, c.err.empty() ? 0 : 1);
        std::vector<std::string> files = c.files;
        files.push_back("font.fnt");
        std::sort(files.begin(), files.end());
        EXPECT_EQ(list_files(dir.path()), files);
        if (c.files.size() != 2) continue;
        // The files hold the cells the front end composes.
        const ReadFontx r = read_fontx(c.font);
        ASSERT_EQ(r.cells.size(), std::size_t(strike_cells));
        EXPECT_EQ(read_file_bytes(dir.path() / c.files[0]), file_of(r, CellFileKind::a));
        EXPECT_EQ(read_file_bytes(dir.path() / c.files[1]), file_of(r, CellFileKind::j));
    }
}

TEST(FontxEndToEnd, GzipCompressedConvertsToTheSameFiles)
{
    const Bytes fonts[] = {numbered_single_byte_font("MISAKI  ", 8, 8),
                           numbered_font("K12     ", 12, 12, one_code_blocks(300))};
    for (const Bytes& font : fonts) {
        ScratchDir plain, compressed;
        write_file_bytes(plain.path() / "font.fnt", font);
        write_file_bytes(compressed.path() / "font.fnt.gz", gzip_bytes(font));
        const ToolRun a = run_ttf2kelmu({"font.fnt"}, plain.path());
        const ToolRun b = run_ttf2kelmu({"font.fnt.gz"}, compressed.path());
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(b.status, 0) << b.err;
        // The kind line alone is marked.
        const std::size_t kind_end = a.out.find('\n');
        ASSERT_NE(kind_end, std::string::npos);
        EXPECT_EQ(b.out, a.out.substr(0, kind_end) + ", gzip-compressed" + a.out.substr(kind_end));
        std::vector<std::string> files = list_files(plain.path());
        std::erase(files, "font.fnt");
        ASSERT_EQ(files.size(), 2u);
        for (const std::string& name : files) {
            SCOPED_TRACE(name);
            EXPECT_EQ(read_file_bytes(compressed.path() / name), read_file_bytes(plain.path() / name));
        }
    }
}

}  // namespace
