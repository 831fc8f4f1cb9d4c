// Strikes taller than the cell by their line whose glyphs' ink may still fit,
// in every kind of font, and the eight characters with two Unicode forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cells/code_order.h"
#include "font_builder.h"
#include "support/cell_picture.h"
#include "support/exclamation.h"
#include "support/run_tool.h"
#include "x11_builder.h"

namespace {

const std::string kind_line = "  Microsoft TrueType/OpenType\n";

// A bar of rows rows whose top stands top rows above the baseline.
Glyph bar(int rows, int top)
{
    return Glyph{std::vector<std::string>(static_cast<std::size_t>(rows), "#"), 0, top, 2};
}

// The same rule holds for every kind: each glyph's box from its own metrics
// (EBLC and EBDT metrics, BDF BBX, PCF metrics).
enum class Kind { truetype, bdf, pcf };

const char* kind_name(Kind k)
{
    switch (k) {
    case Kind::truetype: return "truetype";
    case Kind::bdf: return "bdf";
    case Kind::pcf: return "pcf";
    }
    return "?";
}

const char* kind_line_of(Kind k)
{
    switch (k) {
    case Kind::truetype: return "  Microsoft TrueType/OpenType\n";
    case Kind::bdf: return "  X11 BDF bitmap font\n";
    case Kind::pcf: return "  X11 PCF bitmap font\n";
    }
    return "?";
}

TestGlyph x11_glyph(long code, const Glyph& g)
{
    return TestGlyph{code, g.advance, g.bearingX, g.bearingY - g.height(), g.rows};
}

struct FitCase {
    const char* name;
    Glyph a_glyph;  // the glyph of '!'
    Glyph j_glyph;  // the glyph of U+3042, J cell 283
    std::string out;
    std::vector<std::string> files;
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(Kind k, std::ostream* os) { *os << kind_name(k); }

// One strike of maxBeforeBL 12 and minAfterBL -6 (H 18), its glyphs reached
// by one A code and one J code; as an X11 font, a line of ascent 12 and
// descent 6, widthMax 9 from a glyph no cell reaches.
struct TallFont {
    std::string file;
    Bytes bytes;
};
TallFont tall_font(Kind kind, const Glyph& a_glyph, const Glyph& j_glyph)
{
    if (kind == Kind::truetype) {
        Bytes ebdt = new_ebdt();
        const IndexSubtable s = make_subtable(1, 2, {{1, a_glyph}, {2, j_glyph}}, ebdt);
        return {"f.ttf", bitmap_font({{9, 12, -6, {s}}}, ebdt, unicode_cmap({{'!', 1}, {0x3042, 2}}))};
    }
    const TestFont font = test_font("sbit", "ISO10646", "1", 12, 6,
                                    {x11_glyph('!', a_glyph), x11_glyph(0x3042, j_glyph), {0x100, 9, 0, 0, {}}});
    if (kind == Kind::bdf) return {"f.bdf", bytes_of(bdf_text(font))};
    return {"f.pcf", build_pcf(font)};
}

const FitCase fit_cases[] = {
    {"fits_exactly_15", bar(4, 12), bar(15, 12),
     "  Strike 09x18: cell height 18 is above 15; its glyphs fit in 15 rows\n"
     "Writing sbit09x15A.bin\nWriting sbit09x15J.bin\n",
     {"sbit09x15A.bin", "sbit09x15J.bin"}},
    {"needs_16", bar(4, 12), bar(16, 12),
     "  Strike 09x18: cell height 18 is above 15 and its glyphs need 16 rows, passed over\n"
     "  Nothing written: no strike of 15 rows or fewer\n",
     {}},
    // The A glyph alone fits 4 rows; the J file's reaches 6 below the baseline.
    {"tallest_reached_by_the_j_file_only", bar(4, 4), bar(3, -3),
     "  Strike 09x18: cell height 18 is above 15; its glyphs fit in 10 rows\n"
     "Writing sbit09x10A.bin\nWriting sbit09x10J.bin\n",
     {"sbit09x10A.bin", "sbit09x10J.bin"}},
    {"no_ink", Glyph{{}, 0, 0, 3}, Glyph{{}, 0, 0, 5},
     "  Strike 09x18: cell height 18 is above 15 and its glyphs have no ink, passed over\n"
     "  Nothing written: no strike of 15 rows or fewer\n",
     {}},
};

class TallStrike : public ::testing::TestWithParam<std::tuple<FitCase, Kind>> {};

TEST_P(TallStrike, ConvertsWhereTheGlyphsFit)
{
    const auto& [c, kind] = GetParam();
    ScratchDir dir;
    const TallFont font = tall_font(kind, c.a_glyph, c.j_glyph);
    write_file_bytes(dir.path() / font.file, font.bytes);
    const ToolRun run = run_ttf2kelmu({font.file}, dir.path());
    EXPECT_EQ(run.out, kind_line_of(kind) + c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> files = c.files;
    files.insert(files.begin(), font.file);
    EXPECT_EQ(list_files(dir.path()), files);
}

INSTANTIATE_TEST_SUITE_P(Fit, TallStrike,
                         ::testing::Combine(::testing::ValuesIn(fit_cases),
                                            ::testing::Values(Kind::truetype, Kind::bdf, Kind::pcf)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    kind_name(std::get<1>(info.param));
                         });

// The highest ink is row 0 of the cell: a glyph whose top is the highest
// stands at the top, and the others where their bearingY puts them.
TEST(TallStrike, DrawsOnTheGlyphsOwnLine)
{
    for (const Kind kind : {Kind::truetype, Kind::bdf, Kind::pcf}) {
        SCOPED_TRACE(kind_name(kind));
        ScratchDir dir;
        const TallFont font = tall_font(kind, exclamation, bar(3, -3));
        write_file_bytes(dir.path() / font.file, font.bytes);
        ASSERT_EQ(run_ttf2kelmu({font.file}, dir.path()).status, 0);
        // Ink from 4 above the baseline to 6 below: 10 rows.
        ASSERT_EQ(list_files(dir.path()), (std::vector<std::string>{font.file, "sbit09x10A.bin", "sbit09x10J.bin"}));
        const Bytes a = read_file_bytes(dir.path() / "sbit09x10A.bin");
        const Bytes j = read_file_bytes(dir.path() / "sbit09x10J.bin");
        std::vector<std::string> excl(15, blank_row), bar_rows(15, blank_row);
        excl[0] = excl[1] = excl[3] = ".#..............";
        bar_rows[7] = bar_rows[8] = bar_rows[9] = "#...............";
        EXPECT_EQ(picture_of(a.data() + 32 * ('!' - 0x20)), cell_picture(3, excl));
        EXPECT_EQ(picture_of(j.data() + 32 * 283), cell_picture(2, bar_rows));
        // A cell no glyph reaches is blank at widthMax.
        EXPECT_EQ(picture_of(a.data() + 32 * ('"' - 0x20)), blank_picture(9));
    }
}

// A composite's own box counts, not its components': here it reaches two
// rows higher than the one component it draws.
TEST(TallStrike, CompositeMeasuredByItsOwnBox)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable parts = make_subtable(1, 2, {{10, bar(2, 2)}}, ebdt);
    Glyph box{std::vector<std::string>(6, "...."), 0, 4, 4};
    box.components = {{10, 0, 2}};
    const IndexSubtable composite = make_subtable(1, 8, {{1, box}}, ebdt);
    const Bytes font = bitmap_font({{9, 12, -6, {parts, composite}}}, ebdt, unicode_cmap({{'!', 1}}));
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", font);
    const ToolRun run = run_ttf2kelmu({"f.ttf"}, dir.path());
    EXPECT_EQ(run.out, kind_line +
                           "  Strike 09x18: cell height 18 is above 15; its glyphs fit in 6 rows\n"
                           "Writing sbit09x 6A.bin\nWriting sbit09x 6J.bin\n");
    ASSERT_EQ(run.status, 0);
    std::vector<std::string> rows(15, blank_row);
    rows[2] = rows[3] = "#...............";
    const Bytes a = read_file_bytes(dir.path() / "sbit09x 6A.bin");
    EXPECT_EQ(picture_of(a.data() + 32 * ('!' - 0x20)), cell_picture(4, rows));
}

// Damage met while measuring fails the run where the strike's turn comes,
// with the message composing would give, and the strike writes no file.
TEST(TallStrike, DamageMetWhileMeasuring)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable good = make_subtable(1, 2, {{1, exclamation}}, ebdt);
    IndexSubtable cut = make_subtable(1, 2, {{1, exclamation}}, ebdt);
    cut.imageDataOffset = 0x00FFFFF0;  // its metrics lie past the end of the file
    const Bytes font = bitmap_font({{9, 12, -3, {good}}, {9, 12, -6, {cut}}, {10, 12, -3, {good}}}, ebdt,
                                   unicode_cmap({{'!', 1}}));
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", font);
    const ToolRun run = run_ttf2kelmu({"f.ttf"}, dir.path());
    EXPECT_EQ(run.out, kind_line + "Writing sbit09x15A.bin\nWriting sbit09x15J.bin\n");
    EXPECT_EQ(run.err, "  Error: smallGlyphMetrics lies outside the file.\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(list_files(dir.path()), (std::vector<std::string>{"f.ttf", "sbit09x15A.bin", "sbit09x15J.bin"}));
}

// The cells whose character code page 932 names in one Unicode form and
// many fonts in the other: eight characters, U+FFE2 at two cells.
struct OtherForm {
    int cell;             // in file order: A cells, then J cells from 159
    std::uint16_t cp932;  // code page 932's character
    std::uint16_t other;
};

constexpr int j_cell(int j1, int j2) { return 159 + (j1 - 0x21) * 94 + (j2 - 0x21); }

const OtherForm other_forms[] = {
    {j_cell(0x21, 0x41), 0xFF5E, 0x301C}, {j_cell(0x21, 0x42), 0x2225, 0x2016}, {j_cell(0x21, 0x5D), 0xFF0D, 0x2212},
    {j_cell(0x21, 0x71), 0xFFE0, 0x00A2}, {j_cell(0x21, 0x72), 0xFFE1, 0x00A3}, {j_cell(0x22, 0x4C), 0xFFE2, 0x00AC},
    {0x5C - 0x20, 0x005C, 0x00A5},        {0x7E - 0x20, 0x007E, 0x203E},
    // Code page 932 reads U+FFE2 again at Shift_JIS EE F9.
    {j_cell(0x7C, 0x7B), 0xFFE2, 0x00AC},
};

// The cell of each of the nine, from a font that maps the forms given to
// glyphs 1 (a dot) and 2 (a bar): the glyph drawn, or 0 when blank.
std::vector<int> drawn_glyphs(Kind kind, bool cp932_forms, bool other_forms_too)
{
    const Glyph dot{{"#"}, 0, 1, 1}, line{{"##"}, 0, 1, 2};
    std::map<std::uint16_t, std::uint16_t> map;
    for (const OtherForm& f : other_forms) {
        if (cp932_forms) map[f.cp932] = 1;
        if (other_forms_too) map[f.other] = 2;
    }
    ScratchDir dir;
    std::string file = "f.ttf";
    if (kind == Kind::truetype) {
        Bytes ebdt = new_ebdt();
        const IndexSubtable s = make_subtable(1, 2, {{1, dot}, {2, line}}, ebdt);
        write_file_bytes(dir.path() / file,
                         bitmap_font({{9, 12, -3, {s}}}, ebdt, unicode_cmap({map.begin(), map.end()})));
    } else {
        // widthMax 9 from a glyph of a code no cell asks for.
        std::vector<TestGlyph> glyphs{{0x100, 9, 0, 0, {}}};
        for (const auto& [unit, glyph] : map) glyphs.push_back(x11_glyph(unit, glyph == 1 ? dot : line));
        const TestFont font = test_font("sbit", "ISO10646", "1", 12, 3, glyphs);
        file = kind == Kind::bdf ? "f.bdf" : "f.pcf";
        write_file_bytes(dir.path() / file, kind == Kind::bdf ? bytes_of(bdf_text(font)) : build_pcf(font));
    }
    EXPECT_EQ(run_ttf2kelmu({file}, dir.path()).status, 0);
    const Bytes a = read_file_bytes(dir.path() / "sbit09x15A.bin");
    const Bytes j = read_file_bytes(dir.path() / "sbit09x15J.bin");
    std::vector<int> drawn;
    for (const OtherForm& f : other_forms) {
        const std::uint8_t* cell = f.cell < 159 ? a.data() + 32 * f.cell : j.data() + 32 * (f.cell - 159);
        drawn.push_back(cell[0] == 9 ? 0 : cell[0]);  // the advance tells the glyph; widthMax a blank
    }
    return drawn;
}

TEST(OtherForm, TakenOnlyWhereCodePage932sFormHasNoGlyph)
{
    for (const Kind kind : {Kind::truetype, Kind::bdf, Kind::pcf}) {
        SCOPED_TRACE(kind_name(kind));
        EXPECT_EQ(drawn_glyphs(kind, false, true), std::vector<int>(9, 2)) << "only the other forms";
        EXPECT_EQ(drawn_glyphs(kind, true, true), std::vector<int>(9, 1)) << "both forms";
        EXPECT_EQ(drawn_glyphs(kind, true, false), std::vector<int>(9, 1)) << "only code page 932's";
        EXPECT_EQ(drawn_glyphs(kind, false, false), std::vector<int>(9, 0)) << "neither";
    }
}

// Every cell whose code page 932 character has another form, by character:
// the table above holds each of them.
TEST(OtherForm, EveryCellOfTheEightCharacters)
{
    std::vector<int> cells;
    for (int n = 0; n < 159 + 94 * 94; ++n)
        if (other_form_unit(cp932_unit_of(code_of_cell(n))) >= 0) cells.push_back(n);
    std::vector<int> listed;
    for (const OtherForm& f : other_forms) listed.push_back(f.cell);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(cells, listed);
}

}  // namespace
