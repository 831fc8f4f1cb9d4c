// Outline fonts drawn at the sizes -s names, on fonts built in the test whose
// glyphs are the squares of their pixels: FreeType draws the pixels back at
// 8 pixels per em, so every cell is known. A build without FreeType runs the
// same rows and expects its own answer to -s.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "font_builder.h"
#include "fontx_builder.h"
#include "outline/freetype_face.h"
#include "support/cell_picture.h"
#include "support/exclamation.h"
#include "support/run_tool.h"
#include "x11_builder.h"

namespace {

const std::string microsoft_kind = "  Microsoft TrueType/OpenType\n";
const std::string collection_kind = "  Microsoft TrueTypeCollection\n";
const std::string no_outlines = "  Error: This font has no outlines to draw at the -s sizes.\n";
const std::string hint = " Its outlines can be drawn with -s, e.g. -s 12.";
const std::string nothing_written = "  Nothing written: no strike of 15 rows or fewer\n";
const std::string no_freetype =
    "  Error: this build draws no outlines (built without FreeType; install libfreetype-dev and build again)\n";

// Glyph 0 draws nothing; 1 is '!' (3 wide), 2 a square '#' 6 wide.
const Glyph notdef{{}, 0, 0, 4};
const Glyph square{{"#####", "#...#", "#...#", "#####"}, 0, 5, 6};
const std::vector<Glyph> square_glyphs{notdef, exclamation, square};
const Bytes square_cmap = unicode_cmap({{'!', 1}, {'#', 2}});

Bytes name_of(const std::string& name)
{
    return name_table({{1, 0, 0, 6, ascii(name)}});
}

// Ascender 7 and descender -1 at 8 pixels per em: a line of 8 rows.
std::vector<Table> square_tables(const std::string& name, const OutlineFields& fields = {},
                                 const std::vector<Glyph>& glyphs = square_glyphs)
{
    return outline_font_tables(glyphs, square_cmap, fields, name_of(name));
}

Bytes square_font(const std::string& name, const OutlineFields& fields = {})
{
    return build_sfnt(0x00010000, square_tables(name, fields));
}

// A font of embedded bitmaps only: one strike of 8 rows whose '!' is the
// exclamation.
std::vector<Table> bitmap_tables(const std::string& name)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable s = make_subtable(1, 2, {{1, exclamation}}, ebdt);
    return bitmap_font_tables({{3, 7, -1, {s}}}, ebdt, unicode_cmap({{'!', 1}}), name_of(name));
}

std::vector<Table> without(std::vector<Table> tables, const std::string& tag)
{
    std::erase_if(tables, [&](const Table& t) { return t.tag == tag; });
    return tables;
}

std::vector<Table> with(std::vector<Table> tables, const Table& table)
{
    tables.push_back(table);
    return tables;
}

// The tables with bitmap_tables' strike beside them.
std::vector<Table> with_bitmaps(std::vector<Table> tables)
{
    for (const Table& t : bitmap_tables("Bits"))
        if (t.tag == "EBLC" || t.tag == "EBDT") tables.push_back(t);
    return tables;
}

// Glyph 1's outline with its second contour ending before its first: FreeType
// refuses it as an invalid outline.
Bytes crossed_contours()
{
    Bytes glyf;
    put_u16(glyf, 2);  // numberOfContours
    for (int i = 0; i < 4; ++i) put_u16(glyf, 0);  // xMin, yMin, xMax, yMax
    put_u16(glyf, 3);  // endPtsOfContours[0]
    put_u16(glyf, 1);  // endPtsOfContours[1], before the first's end
    put_u16(glyf, 0);  // instructionLength
    for (int i = 0; i < 4; ++i) put_u8(glyf, 0x31);  // flags: on curve, x and y the same as before
    return glyf;
}

OutlineFields damaged_exclamation()
{
    OutlineFields fields;
    fields.raw_glyf = {{1, crossed_contours()}};
    return fields;
}

// Glyph 1 a bar out to x = 32767 at 16 units per em: 16383 pixels at 8.
OutlineFields far_exclamation()
{
    OutlineFields fields;
    fields.unitsPerEm = 16;
    fields.pixel_units = 2;
    Bytes far;
    put_u16(far, 1);  // numberOfContours
    for (const unsigned v : {0u, 0u, 32767u, 2u}) put_u16(far, v);  // xMin, yMin, xMax, yMax
    put_u16(far, 3);  // endPtsOfContours
    put_u16(far, 0);  // instructionLength
    for (int i = 0; i < 4; ++i) put_u8(far, 0x01);  // flags: ON_CURVE_POINT
    for (const unsigned v : {0u, 0u, 32767u, 0u}) put_u16(far, v);  // xCoordinates, relative
    for (const unsigned v : {0u, 2u, 0u, 0xFFFEu}) put_u16(far, v);  // yCoordinates, relative
    fields.raw_glyf = {{1, far}};
    return fields;
}

// At 8 pixels per em, a line of 18 rows (ascender 14, descender -4) whose
// glyphs span fewer or more rows than the cell holds.
OutlineFields tall_line()
{
    OutlineFields fields;
    fields.ascender = 14;
    fields.descender = -4;
    return fields;
}

std::string writing(const std::string& prefix)
{
    return "Writing " + prefix + "A.bin\nWriting " + prefix + "J.bin\n";
}

std::vector<std::string> files(const std::string& font, const std::vector<std::string>& prefixes)
{
    std::vector<std::string> names{font};
    for (const auto& p : prefixes) {
        names.push_back(p + "A.bin");
        names.push_back(p + "J.bin");
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct OutlineCase {
    const char* name;
    std::string file;  // the font's file name
    Bytes font;
    std::vector<std::string> args;  // before the font
    std::string out;
    std::string err;
    int status;
    std::vector<std::string> files;  // besides the font
    bool draws = true;  // whether the row asks for outlines, which a build without FreeType refuses
};

std::vector<OutlineCase> outline_cases()
{
    const Bytes squares = square_font("Sq");
    const TestFont bdf =
        test_font("Fixed", "ISO8859", "1", 7, 1, {{'!', 3, 1, 0, {"#", "#", ".", "#"}}});
    Bytes fontx = fontx_single_byte_header("FxFont  ", 8, 8);
    for (int b = 0; b < 256; ++b) put_bytes(fontx, fontx_glyph(8, 8));
    return {
        {"draws_each_size_in_the_order_given", "f.ttf", squares, {"-s", "16,8"}, microsoft_kind +
             // At 16 pixels per em the line is 16 rows; the glyphs reached fit in 10.
             "  Strike 12x16: cell height 16 is above 15; its glyphs fit in 10 rows\n" + writing("Sq12x10") +
             writing("Sq06x 8"),
         "", 0, files("f.ttf", {"Sq12x10", "Sq06x 8"})},
        {"long_options", "f.ttf", squares, {"--size=8", "--hinting=none"}, microsoft_kind + writing("Sq06x 8"), "", 0,
         files("f.ttf", {"Sq06x 8"})},
        {"embedded_strikes_not_read", "f.ttf",
         build_sfnt(0x00010000, with_bitmaps(square_tables("Both"))),
         {"-s", "8"}, microsoft_kind + writing("Both06x 8"), "", 0, files("f.ttf", {"Both06x 8"})},
        {"glyphs_too_tall_passed_over", "f.ttf",
         build_sfnt(0x00010000, square_tables("Tall", tall_line(), {notdef, tall_bar, square})), {"-s", "8"},
         microsoft_kind + "  Strike 06x18: cell height 18 is above 15 and its glyphs need 16 rows, passed over\n" +
             nothing_written,
         "", 0, files("f.ttf", {})},
        {"tall_line_whose_glyphs_fit", "f.ttf", square_font("Tall", tall_line()), {"-s", "8"},
         microsoft_kind + "  Strike 06x18: cell height 18 is above 15; its glyphs fit in 5 rows\n" +
             writing("Tall06x 5"),
         "", 0, files("f.ttf", {"Tall06x 5"})},
        {"gzip_compressed", "f.ttf.gz", gzip_bytes(squares), {"-s", "8"},
         "  Microsoft TrueType/OpenType, gzip-compressed\n" + writing("Sq06x 8"), "", 0,
         files("f.ttf.gz", {"Sq06x 8"})},
        // Damage in a reached glyph fails its strike before any file of it.
        {"damaged_outline", "f.ttf", square_font("Bad", damaged_exclamation()), {"-s", "8"}, microsoft_kind,
         "  Error: glyph 1 cannot be drawn at 8 pixels: invalid outline (FreeType error 0x14).\n", 1,
         files("f.ttf", {})},
        {"damaged_outline_after_a_member_drawn", "f.ttc",
         build_collection({{0x00010000, square_tables("Good")},
                           {0x00010000, outline_font_tables(square_glyphs, square_cmap, damaged_exclamation(),
                                                            name_of("Bad"))}}),
         {"-s", "8"}, collection_kind + microsoft_kind + writing("Good06x 8") + microsoft_kind,
         "  Error: glyph 1 cannot be drawn at 8 pixels: invalid outline (FreeType error 0x14).\n", 1,
         files("f.ttc", {"Good06x 8"})},
        {"collection_member_without_outlines", "f.ttc",
         build_collection({{0x00010000, bitmap_tables("Bits")}, {0x74727565, square_tables("Sq")}}), {"-s", "8"},
         collection_kind + microsoft_kind + "  Member 0: no outlines, passed over\n" + "  Apple TrueType\n" +
             writing("Sq06x 8"),
         "", 0, files("f.ttc", {"Sq06x 8"})},
        {"collection_nothing_drawn", "f.ttc",
         build_collection({{0x00010000, bitmap_tables("Bits")}, {0x774F4646, bitmap_tables("Woff")}}), {"-s", "8"},
         collection_kind + microsoft_kind + "  Member 0: no outlines, passed over\n" +
             "  Member 1: not a TrueType font, passed over\n" + nothing_written,
         "", 0, files("f.ttc", {})},
        // FreeType would draw it, in megabytes: 16 units per em, 32767 wide.
        {"glyph_box_too_large", "f.ttf", square_font("Far", far_exclamation()), {"-s", "8"}, microsoft_kind,
         "  Error: glyph 1 cannot be drawn at 8 pixels: its box of 16384 x 1 pixels is larger than 4096.\n", 1,
         files("f.ttf", {})},
        {"no_cmap", "f.ttf", build_sfnt(0x00010000, without(square_tables("Sq"), "cmap")), {"-s", "8"},
         microsoft_kind, "  Error: This font has no cmap-data.\n", 1, files("f.ttf", {})},
        {"freetype_cannot_open", "f.ttf", build_sfnt(0x00010000, without(square_tables("Sq"), "head")), {"-s", "8"},
         microsoft_kind, "  Error: FreeType cannot open this font: unknown file format (FreeType error 0x02).\n", 1,
         files("f.ttf", {})},
        // Fonts without outlines: their kind line, then the refusal.
        {"bitmap_only_sfnt", "f.ttf", build_sfnt(0x00010000, bitmap_tables("Bits")), {"-s", "8"}, microsoft_kind,
         no_outlines, 1, files("f.ttf", {})},
        {"empty_glyf_as_in_terminus_otb", "f.otb", build_sfnt(0x00010000, with(bitmap_tables("Bits"), {"glyf", {}})),
         {"-s", "8"}, microsoft_kind, no_outlines, 1, files("f.otb", {})},
        {"bdf", "f.bdf", bytes_of(bdf_text(bdf)), {"-s", "8"}, "  X11 BDF bitmap font\n", no_outlines, 1,
         files("f.bdf", {})},
        {"pcf", "f.pcf", build_pcf(bdf), {"-s", "8"}, "  X11 PCF bitmap font\n", no_outlines, 1, files("f.pcf", {})},
        {"fontx", "f.fnt", fontx, {"-s", "8"}, "  FONTX2 bitmap font, single-byte codes\n", no_outlines, 1,
         files("f.fnt", {})},
        // Without -s, only a font that has outlines learns of it.
        {"refusal_names_s", "f.ttf", squares, {}, microsoft_kind, "  Error: This font has no bitmap-data." + hint + "\n",
         1, files("f.ttf", {}), false},
        {"cff_refusal_names_s", "f.otf", build_sfnt(0x4F54544F, with(without(square_tables("C"), "glyf"), {"CFF ", {1, 0, 4, 1}})),
         {}, "", "  Error: This file is not a TrueTypeFont (it is a CFF OpenType font)." + hint + "\n", 1,
         files("f.otf", {}), false},
        {"collection_of_outlines_names_s", "f.ttc",
         build_collection({{0x00010000, square_tables("A")}, {0x00010000, square_tables("B")}}), {},
         collection_kind + microsoft_kind + "  Member 0: no bitmap data table, passed over\n" + microsoft_kind +
             "  Member 1: no bitmap data table, passed over\n" +
             "  Nothing written: no strike of 15 rows or fewer." + hint + "\n",
         "", 0, files("f.ttc", {}), false},
        {"no_outlines_keeps_its_refusal", "f.ttf", build_sfnt(0x00010000, without(bitmap_tables("B"), "EBDT")), {},
         microsoft_kind, "  Error: This font has no bitmap-data.\n", 1, files("f.ttf", {}), false},
        {"empty_glyf_keeps_its_refusal", "f.ttf",
         build_sfnt(0x00010000, with(without(bitmap_tables("B"), "EBDT"), {"glyf", {}})), {}, microsoft_kind,
         "  Error: This font has no bitmap-data.\n", 1, files("f.ttf", {}), false},
        {"cff_without_cff_table_keeps_its_refusal", "f.otf", build_sfnt(0x4F54544F, bitmap_tables("B")), {}, "",
         "  Error: This file is not a TrueTypeFont (it is a CFF OpenType font).\n", 1, files("f.otf", {}), false},
    };
}

// The answers of a build without FreeType: -s is refused before the font is
// read, and every refusal keeps its old words.
OutlineCase without_freetype(OutlineCase c)
{
    if (c.draws) {
        c.out.clear();
        c.err = no_freetype;
        c.status = 1;
        c.files = {c.file};
        return c;
    }
    for (std::string* text : {&c.out, &c.err}) {
        const std::size_t at = text->find(hint);
        if (at == std::string::npos) continue;
        text->erase(at, hint.size());
        // The line that ends a run without files has no full stop of its own.
        if (text == &c.out && text->find("fewer.\n") != std::string::npos)
            text->replace(text->find("fewer.\n"), 7, "fewer\n");
    }
    return c;
}

class OutlineEndToEnd : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(OutlineEndToEnd, DrawsOrRefusesAsTheRowSays)
{
    const OutlineCase c = draws_outlines() ? GetParam() : without_freetype(GetParam());
    ScratchDir dir;
    write_file_bytes(dir.path() / c.file, c.font);
    std::vector<std::string> args = c.args;
    args.push_back(c.file);
    const ToolRun run = run_ttf2kelmu(args, dir.path());
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(list_files(dir.path()), c.files);
}

INSTANTIATE_TEST_SUITE_P(Outline, OutlineEndToEnd, ::testing::ValuesIn(outline_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The squares come back as the pixels they were drawn from, placed on the
// line as a strike's bitmaps are; a cell without a glyph gets widthMax.
TEST(OutlineCells, SquaresComeBackAsTheirPixels)
{
    if (!draws_outlines()) GTEST_SKIP() << "built without FreeType";
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", square_font("Sq"));
    for (const char* hinting : {"font", "none"}) {
        const ToolRun run = run_ttf2kelmu({"-s", "8", "--hinting", hinting, "f.ttf"}, dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        const Bytes a = read_file_bytes(dir.path() / "Sq06x 8A.bin");
        ASSERT_EQ(a.size(), 159u * 32);
        // '!' (0x21) and '#' (0x23): row 0 stands 7 rows above the baseline.
        EXPECT_EQ(picture_of(&a[32 * ('!' - 0x20)]), cell_picture(3, {
                                                         "................", "................", "................",
                                                         ".#..............", ".#..............", "................",
                                                         ".#..............", "................", "................",
                                                         "................", "................", "................",
                                                         "................", "................", "................",
                                                     }))
            << hinting;
        EXPECT_EQ(picture_of(&a[32 * ('#' - 0x20)]), cell_picture(6, {
                                                         "................", "................", "#####...........",
                                                         "#...#...........", "#...#...........", "#####...........",
                                                         "................", "................", "................",
                                                         "................", "................", "................",
                                                         "................", "................", "................",
                                                     }))
            << hinting;
        EXPECT_EQ(picture_of(&a[32 * ('A' - 0x20)]), blank_picture(6)) << hinting;
    }
}

// Columns left of the cell and past its 16th are dropped, rows below it too.
TEST(OutlineCells, GlyphsAreClippedToTheCell)
{
    if (!draws_outlines()) GTEST_SKIP() << "built without FreeType";
    const Glyph wide{{std::string(20, '#'), "#" + std::string(18, '.') + "#"}, -2, 1, 18};
    const Glyph deep{std::vector<std::string>(12, "##"), 3, 2, 5};
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf",
                     outline_font({notdef, wide, deep}, unicode_cmap({{'!', 1}, {'#', 2}}), {}, name_of("Clip")));
    const ToolRun run = run_ttf2kelmu({"-s", "8", "f.ttf"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes a = read_file_bytes(dir.path() / "Clip18x 8A.bin");
    ASSERT_EQ(a.size(), 159u * 32);
    Picture wide_cell = blank_picture(18);
    wide_cell[1 + 6] = "################";
    wide_cell[1 + 7] = "................";
    EXPECT_EQ(picture_of(&a[32 * ('!' - 0x20)]), wide_cell);
    Picture deep_cell = blank_picture(5);
    for (int r = 5; r < 15; ++r) deep_cell[1 + std::size_t(r)] = "...##...........";
    EXPECT_EQ(picture_of(&a[32 * ('#' - 0x20)]), deep_cell);
}

}  // namespace

namespace {

// -s draws FONT; FONT2 of a pair is read as without it, and its strike of the
// drawn strike's height gives the A file.
TEST(OutlinePair, SizesApplyToTheFirstFontAlone)
{
    if (!draws_outlines()) GTEST_SKIP() << "built without FreeType";
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", square_font("Sq"));
    write_file_bytes(dir.path() / "b.ttf", build_sfnt(0x00010000, bitmap_tables("Bits")));
    const ToolRun alone = run_ttf2kelmu({"b.ttf"}, dir.path());
    ASSERT_EQ(alone.status, 0) << alone.err;
    const Bytes bits_a = read_file_bytes(dir.path() / "Bits03x 8A.bin");
    const ToolRun run = run_ttf2kelmu({"-s", "8", "-a", "b.ttf", "f.ttf"}, dir.path());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, microsoft_kind + "  A cells from b.ttf: Microsoft TrueType/OpenType, strike 03x8\n" +
                           writing("Sq06x 8"));
    EXPECT_EQ(read_file_bytes(dir.path() / "Sq06x 8A.bin"), bits_a);
    // The J file is the drawn strike's: its blank cells carry its widthMax.
    const Bytes j = read_file_bytes(dir.path() / "Sq06x 8J.bin");
    ASSERT_EQ(j.size(), 8836u * 32);
    EXPECT_EQ(picture_of(&j[0]), blank_picture(6));
}

}  // namespace
