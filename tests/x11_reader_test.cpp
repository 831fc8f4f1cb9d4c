/*
 * Checks how X11 bitmap fonts become cells: the strike's line, the name prefix, the charset that
 * picks each cell's glyph, placement and clipping, and the gzip layer around a font. A test
 * describes a font as a TestFont, turns it into BDF or PCF bytes and hands them to read_x11, whose
 * strikes, prefix, kind and cells it compares with expected values, with picture_cell and
 * blank_of, or with another form of the same font. A cell's first byte is its advance, so several
 * tests tell glyphs apart by advance alone. The X11Tool tests run the whole program in scratch
 * directories instead.
 */
#include <gtest/gtest.h>

#include <set>

#include <zlib.h>

#include "cells/code_order.h"
#include "driver/font_kinds.h"
#include "driver/gunzip.h"
#include "support/fail_throws.h"
#include "support/run_tool.h"
#include "x11/charset.h"
#include "x11_test_support.h"

namespace {

// In a JIS X 0208 font no cell takes code 0x41, so there this glyph draws nothing, yet its advance
// of 6 still counts toward widthMax. A Unicode font draws it in the A file.
const TestGlyph letter_a{0x41, 6, 0, 0, {".##.", "#..#", "####", "#..#", "#..#"}};
// Its code is the JIS one of U+3042. The eight rows start 1 below the baseline, so they reach 7
// above it.
const TestGlyph hiragana_a{0x2422, 12, 1, -1, {"....#.......", "..#######...", "....#.......", "...###.#....",
                                               "..#.#.#.#...", "..#..#..#...", "...##..#....", "............"}};

// The default line, 10 above the baseline and 2 below, gives 12 rows. That is under the 15 a cell
// can hold, so tests that keep it stay clear of the handling of tall strikes.
TestFont jis_font(std::vector<TestGlyph> glyphs, int ascent = 10, int descent = 2)
{
    return test_font("Fixed", "JISX0208.1983", "0", ascent, descent, std::move(glyphs));
}

TestFont unicode_font(std::vector<TestGlyph> glyphs, int ascent = 10, int descent = 2)
{
    return test_font("Fixed", "ISO10646", "1", ascent, descent, std::move(glyphs));
}

// Removes every entry of that name and does nothing when there is none, so a test may call it
// without knowing what test_font has set.
void erase_property(TestFont& font, const std::string& name)
{
    std::erase_if(font.properties, [&](const auto& p) { return p.first == name; });
}

// Erasing first leaves no duplicate for a reader to choose between. The value goes in as given: a
// string property such as WEIGHT_NAME must bring its own quotes, a number such as FONT_ASCENT has
// none.
void set_property(TestFont& font, const std::string& name, const std::string& value)
{
    erase_property(font, name);
    font.properties.push_back({name, value});
}

enum class Form { bdf, pcf, bdf_gzip, pcf_gzip };
const Form every_form[] = {Form::bdf, Form::pcf, Form::bdf_gzip, Form::pcf_gzip};
const char* form_name(Form f)
{
    switch (f) {
    case Form::bdf: return "BDF";
    case Form::pcf: return "PCF";
    case Form::bdf_gzip: return "BDF.gz";
    case Form::pcf_gzip: return "PCF.gz";
    }
    return "?";
}

Bytes in_form(const TestFont& font, Form f)
{
    switch (f) {
    case Form::bdf: return bytes_of(bdf_text(font));
    case Form::pcf: return build_pcf(font);
    case Form::bdf_gzip: return gzip_bytes(bytes_of(bdf_text(font)));
    case Form::pcf_gzip: return gzip_bytes(build_pcf(font));
    }
    return {};
}

// --- the strike's line ---

struct LineCase {
    const char* name;
    Bytes font;
    // cell_height is ascent plus descent; widthMax is the largest advance, held to 255 because a
    // cell stores it in one byte.
    int widthMax, cell_height, ascent;
};

TEST(X11Line, DeclaredLineAndWidestAdvance)
{
    // The line is 10 + 2 = 12 rows, and widthMax is 12 from hiragana_a, the wider of the two
    // glyphs.
    TestFont plain = jis_font({letter_a, hiragana_a});
    TestFont no_props = plain;
    erase_property(no_props, "FONT_ASCENT");
    erase_property(no_props, "FONT_DESCENT");
    // With both properties gone the bounding box decides: 13 rows starting 3 below the baseline
    // leave 13 - 3 = 10 above it.
    no_props.bbx_height = 13;
    no_props.bbx_y = -3;
    TestFont only_ascent = no_props;
    // Only the ascent is declared, so the descent still comes from the box: 11 + 3 = 14 rows.
    set_property(only_ascent, "FONT_ASCENT", "11");
    TestFont wide = plain;
    wide.glyphs.push_back({0x2423, 300, 0, 0, {"#"}});
    TestFont unencoded_widest = plain;
    // No cell can ask for encoding -1, but this advance of 20 beats 12 and sets widthMax.
    unencoded_widest.glyphs.push_back({-1, 20, 0, 0, {"#"}});
    // 14 + 4 = 18 rows are more than a cell holds. The reader reports the line as declared all the
    // same; fitting the glyphs comes after it.
    TestFont tall = jis_font({letter_a}, 14, 4);

    // Both accelerator tables: the BDF ones win, the others serve alone.
    std::vector<PcfTable> both = pcf_tables(plain, {}, 11, 2);
    std::vector<PcfTable> plain_accel = pcf_tables(plain, {}, 9, 3);
    // Entry 1 is the accelerator table, and type 1 << 1 marks it as PCF's plain one instead of the
    // BDF one. Its body says 9 and 3 against 11 and 2 in the other, so a line of 13 rows shows
    // that the BDF table was used, and 12 would mean the plain one.
    plain_accel[1].type = 1u << 1;
    both.push_back(plain_accel[1]);
    std::vector<PcfTable> only_plain = pcf_tables(plain, {}, 9, 3);
    only_plain[1].type = 1u << 1;

    // PcfAdvanceClampedTo255 asks for uncompressed metrics because a compressed one is a single
    // byte offset by 128, too small for an advance of 300. The full value reaches the reader,
    // which does the clamping.
    const LineCase cases[] = {
        {"BdfFontAscentAndDescent", bytes_of(bdf_text(plain)), 12, 12, 10},
        {"BdfBoundingBoxWithoutProperties", bytes_of(bdf_text(no_props)), 12, 13, 10},
        {"BdfEachPropertyInItsOwnRight", bytes_of(bdf_text(only_ascent)), 12, 14, 11},
        {"BdfAdvanceClampedTo255", bytes_of(bdf_text(wide)), 255, 12, 10},
        {"BdfUnencodedGlyphCounts", bytes_of(bdf_text(unencoded_widest)), 20, 12, 10},
        {"BdfTallLineHandedOver", bytes_of(bdf_text(tall)), 6, 18, 14},
        {"PcfAccelerators", build_pcf(plain), 12, 12, 10},
        {"PcfBdfAcceleratorsBeforeAccelerators", build_pcf(both), 12, 13, 11},
        {"PcfAcceleratorsAlone", build_pcf(only_plain), 12, 12, 9},
        {"PcfAdvanceClampedTo255", build_pcf(wide, {.compressed = false}), 255, 12, 10},
        {"PcfTallLineHandedOver", build_pcf(tall), 6, 18, 14},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadX11 r = read_x11(c.font);
        ASSERT_EQ(r.strikes.strikes.size(), 1u);
        const StrikeLine& line = r.strikes.strikes[0].line;
        EXPECT_EQ(line.widthMax, c.widthMax);
        EXPECT_EQ(line.cell_height, c.cell_height);
        EXPECT_EQ(line.ascent, c.ascent);
    }
}

// --- the name prefix ---

TEST(X11Prefix, FamilyThenTheStyleWordsThatApply)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> properties;
        const char* prefix;
    };
    const Case cases[] = {
        {{{"FAMILY_NAME", "\"Fixed\""}, {"ADD_STYLE_NAME", "\"\""}, {"WEIGHT_NAME", "\"Medium\""}, {"SLANT", "\"R\""},
          {"SETWIDTH_NAME", "\"Normal\""}},
         "Fixed"},
        {{{"FAMILY_NAME", "\"Fixed\""}, {"ADD_STYLE_NAME", "\"Sans Serif\""}}, "Fixed Sans-Serif"},
        {{{"FAMILY_NAME", "\"Fixed\""}, {"ADD_STYLE_NAME", "\"normal\""}}, "Fixed"},
        {{{"FAMILY_NAME", "\"Fixed\""}, {"WEIGHT_NAME", "\"bold\""}}, "Fixed Bold"},
        {{{"FAMILY_NAME", "\"Fixed\""}, {"WEIGHT_NAME", "\"DemiBold\""}}, "Fixed"},
        {{{"FAMILY_NAME", "\"Fixed\""}, {"SLANT", "\"i\""}}, "Fixed Italic"},
        {{{"FAMILY_NAME", "\"Fixed\""}, {"SLANT", "\"O\""}}, "Fixed Oblique"},
        {{{"FAMILY_NAME", "\"Fixed\""}, {"SLANT", "\"RI\""}}, "Fixed"},
        {{{"FAMILY_NAME", "\"Fixed\""}, {"SETWIDTH_NAME", "\"Semi Condensed\""}}, "Fixed Semi-Condensed"},
        {{{"FAMILY_NAME", "\"Fixed\""}, {"SETWIDTH_NAME", "\"narrow\""}}, "Fixed"},
        {{{"FAMILY_NAME", "\"Gothic\""}, {"ADD_STYLE_NAME", "\"ja\""}, {"WEIGHT_NAME", "\"Bold\""}, {"SLANT", "\"I\""},
          {"SETWIDTH_NAME", "\"Wide\""}},
         "Gothic ja Bold Italic Wide"},
        {{{"FAMILY_NAME", "\"a/b:c?\""}}, "abc"},
        {{{"WEIGHT_NAME", "\"Bold\""}}, "???"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        for (const Form f : {Form::bdf, Form::pcf}) {
            SCOPED_TRACE(form_name(f));
            TestFont font = jis_font({letter_a});
            // test_font has already set a family, so the names are cleared first; otherwise the
            // case without FAMILY_NAME would come out as Fixed.
            for (const char* name : {"FAMILY_NAME", "ADD_STYLE_NAME", "WEIGHT_NAME", "SLANT", "SETWIDTH_NAME"})
                erase_property(font, name);
            for (const auto& [n, v] : c.properties) set_property(font, n, v);
            EXPECT_EQ(read_x11(in_form(font, f)).prefix, c.prefix);
        }
    }
}

// --- charsets ---

TEST(X11Charset, EachCharsetTakesItsOwnCodes)
{
    struct Case {
        const char* charset;  // registry-encoding
        std::vector<TestGlyph> glyphs;
        // Cell indexes run through the A file and on into the J file, as in ReadX11's cells; glyph
        // indexes point into the list above.
        std::vector<std::pair<int, int>> drawn;  // cell index, glyph index
    };
    const TestGlyph dot{0, 7, 0, 0, {"#"}};
    auto at = [&](long code, int advance) { TestGlyph g = dot; g.encoding = code; g.advance = advance; return g; };
    // Glyphs left out of the drawn list have codes outside their charset, such as 0xD7 in
    // ISO646.1991-IRV or 0x3042 in iso8859-1. They must fill no cell, though their advance still
    // counts.
    const Case cases[] = {
        // The A file is blank in a JIS X 0208 font, whatever it has at 0x41.
        {"JISX0208.1983-0", {at(0x2422, 5), at(0x41, 6), at(0x7E7E, 4)}, {{j_index(0x2422), 0}, {j_index(0x7E7E), 2}}},
        {"JISX0208.1978-0", {at(0x2422, 5)}, {{j_index(0x2422), 0}}},
        {"JISX0208.1990-0", {at(0x2422, 5)}, {{j_index(0x2422), 0}}},
        {"JISX0213.2000-1", {at(0x2422, 5)}, {{j_index(0x2422), 0}}},
        {"jisx0213.2004-1", {at(0x2422, 5)}, {{j_index(0x2422), 0}}},
        // JIS X 0201: bytes as they stand, yen and overline included.
        {"JISX0201.1976-0", {at(0x5C, 5), at(0x7E, 6), at(0xB1, 4), at(0x2422, 3)},
         {{a_index(0x5C), 0}, {a_index(0x7E), 1}, {a_index(0xB1), 2}}},
        // Through code page 932: U+3042 at 0x2422, U+FF71 at 0xB1, U+00D7 at 0x215F.
        {"ISO10646-1", {at(0x41, 5), at(0xFF71, 6), at(0x3042, 4), at(0xD7, 3)},
         {{a_index(0x41), 0}, {a_index(0xB1), 1}, {j_index(0x2422), 2}, {j_index(0x215F), 3}}},
        {"iso8859-1", {at(0x41, 5), at(0xD7, 3), at(0x3042, 4)}, {{a_index(0x41), 0}, {j_index(0x215F), 1}}},
        {"ISO646.1991-IRV", {at(0x41, 5), at(0x7E, 6), at(0xD7, 3)}, {{a_index(0x41), 0}, {a_index(0x7E), 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        std::string charset = c.charset;
        // The last hyphen parts registry from encoding: JISX0208.1983-0 gives JISX0208.1983 and 0,
        // which test_font takes separately.
        const std::size_t hyphen = charset.rfind('-');
        const TestFont font = test_font("Fixed", charset.substr(0, hyphen), charset.substr(hyphen + 1), 10, 2, c.glyphs);
        for (const Form f : {Form::bdf, Form::pcf}) {
            SCOPED_TRACE(form_name(f));
            const ReadX11 r = read_x11(in_form(font, f));
            // Taken over the unreached glyphs too: in the first case the one at 0x41 has advance 6
            // and makes the blanks 6 wide, though the widest glyph drawn has 5.
            int widest = 0;
            for (const TestGlyph& g : c.glyphs) widest = std::max(widest, g.advance);
            std::set<int> drawn;
            for (const auto& [cell, glyph] : c.drawn) {
                drawn.insert(cell);
                EXPECT_EQ(bytes_of_cell(r.cells[std::size_t(cell)]),
                          bytes_of_cell(picture_cell(10, c.glyphs[std::size_t(glyph)])))
                    << "cell " << cell;
            }
            // One count replaces thousands of assertions. Each cell outside drawn adds 1 when it
            // is blank at widthMax, so the sum comes to strike_cells less the drawn cells only if
            // no stray glyph landed anywhere.
            long blank = 0;
            for (int n = 0; n < strike_cells; ++n)
                if (!drawn.count(n)) blank += bytes_of_cell(r.cells[std::size_t(n)]) == bytes_of_cell(blank_of(widest));
            EXPECT_EQ(blank, strike_cells - long(drawn.size()));
        }
    }
}

TEST(X11Charset, XlfdNameBeforeRegistryProperties)
{
    // Cell 0x215F tells the two readings apart: as Unicode it takes the glyph of U+00D7, advance
    // 5, and as JIS X 0208 the glyph coded 0x215F, advance 6. The name says ISO10646 while the
    // properties set below say JIS.
    TestFont font = unicode_font({{0xD7, 5, 0, 0, {"#"}}, {0x215F, 6, 0, 0, {"##"}}});
    set_property(font, "CHARSET_REGISTRY", "\"JISX0208.1983\"");
    set_property(font, "CHARSET_ENCODING", "\"0\"");
    EXPECT_EQ(read_x11(in_form(font, Form::bdf)).cells[std::size_t(j_index(0x215F))].bytes[0], 5);
    // Not an XLFD name: the properties decide.
    set_property(font, "FONT", "k12");
    EXPECT_EQ(read_x11(in_form(font, Form::pcf)).cells[std::size_t(j_index(0x215F))].bytes[0], 6);
}

TEST(X11Charset, JisX0208TwinsFromCodePage932)
{
    std::vector<int> twins;
    // Starts after the A cells, which have no two-byte code, and goes up in cell order, so the
    // list compared below is in rising order of code. A negative result means the cell has no
    // twin.
    for (int n = a_file_cells; n < strike_cells; ++n) {
        const CellCode c = code_of_cell(n);
        const int twin = jis_x0208_twin_of(c);
        if (twin < 0) continue;
        twins.push_back(c.j1 << 8 | c.j2);
        // A twin must be the same character, so code page 932 has to read both codes as one
        // Unicode unit. The twin comes packed with its row in the high byte.
        EXPECT_EQ(cp932_unit_of(c), cp932_unit_of({twin >> 8, twin & 0xFF}));
        EXPECT_EQ(twin >> 8, 0x22) << std::hex << (c.j1 << 8 | c.j2);
    }
    // Row 0x2D's approximately-equal, identical, integral, square root, up
    // tack, angle, because, intersection and union; U+FFE2 in row 0x7C.
    EXPECT_EQ(twins, (std::vector<int>{0x2D70, 0x2D71, 0x2D72, 0x2D75, 0x2D76, 0x2D77, 0x2D7A, 0x2D7B, 0x2D7C,
                                       0x7C7B}));

    // 0x2268 and 0x224C are the twins of cells 0x2D7A and 0x7C7B, so a font with glyphs at the
    // twins alone must fill those cells as well. The glyph at 0x2D7A itself has another shape and
    // advance, so a twin drawn in its place would show.
    const TestGlyph because{0x2268, 9, 0, 0, {"#.#", ".#."}};
    const TestGlyph own{0x2D7A, 8, 0, 0, {"###"}};
    const TestGlyph negation{0x224C, 7, 0, 0, {"###", "..#"}};
    for (const Form f : {Form::bdf, Form::pcf}) {
        SCOPED_TRACE(form_name(f));
        const ReadX11 r = read_x11(in_form(jis_font({because, negation}), f));
        EXPECT_EQ(bytes_of_cell(r.cells[std::size_t(j_index(0x2D7A))]), bytes_of_cell(picture_cell(10, because)));
        EXPECT_EQ(bytes_of_cell(r.cells[std::size_t(j_index(0x7C7B))]), bytes_of_cell(picture_cell(10, negation)));
        // A glyph of the cell's own code comes first.
        const ReadX11 with_own = read_x11(in_form(jis_font({because, own}), f));
        EXPECT_EQ(bytes_of_cell(with_own.cells[std::size_t(j_index(0x2D7A))]), bytes_of_cell(picture_cell(10, own)));
    }
    // Only JIS charsets: a Unicode font reads 0x2D7A through code page 932.
    const ReadX11 unicode = read_x11(in_form(unicode_font({{0x2235, 9, 0, 0, {"#"}}}), Form::bdf));
    EXPECT_EQ(unicode.cells[std::size_t(j_index(0x2D7A))].bytes[0], 9);
    EXPECT_EQ(unicode.cells[std::size_t(j_index(0x2268))].bytes[0], 9);
}

// --- placement ---

TEST(X11Placement, GlyphsSetAsTrueTypeGlyphsAndClipped)
{
    struct Case {
        const char* name;
        TestGlyph glyph;
    };
    const Case cases[] = {
        {"OnTheBaseline", {0x2422, 8, 1, 0, {"#..#", ".##.", "#..#"}}},
        {"Descending", {0x2422, 8, 0, -2, {"####", "#..#", "#..#", "####"}}},
        {"CutAtTheLeft", {0x2422, 8, -2, 0, {"####..#", "#.#.#.#"}}},
        {"CutAtTheRight", {0x2422, 8, 12, 1, {"########", "#......#"}}},
        {"WiderThanTheCell", {0x2422, 20, 0, 0, {"#.#.#.#.#.#.#.#.#.#.", ".#.#.#.#.#.#.#.#.#.#"}}},
        {"AboveTheTop", {0x2422, 8, 0, 8, {"#", "##", "###", "####", "#####"}}},
        {"BelowTheBottom", {0x2422, 8, 0, -6, {"#", "##", "###", "####", "#####", "######"}}},
        {"TallerThanTheCell", {0x2422, 8, 3, -4, std::vector<std::string>(18, "#.##")}},
        {"EntirelyOutside", {0x2422, 8, 17, 0, {"##"}}},
        {"Empty", {0x2422, 8, 0, 0, {}}},
        {"NegativeAdvance", {0x2422, -3, 0, 0, {"#"}}},
        {"AdvancePast255", {0x2422, 400, 0, 0, {"#"}}},
        {"PaddedBoxWiderThanRows", {0x2422, 8, 0, 0, {"#"}, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The baseline lies 11 rows below the top of the cell. AboveTheTop spans 8 to 13 above the
        // baseline, so its first two rows, # and ##, fall outside. CutAtTheRight starts at column
        // 12 of 16 and keeps only its first four columns.
        const TestFont font = jis_font({c.glyph}, 11, 3);
        for (const Form f : every_form) {
            SCOPED_TRACE(form_name(f));
            const ReadX11 r = read_x11(in_form(font, f));
            EXPECT_EQ(bytes_of_cell(r.cells[std::size_t(j_index(0x2422))]), bytes_of_cell(picture_cell(11, c.glyph)));
            // The one glyph also sets widthMax, so the blank cell next to it shows the clamp at
            // both ends: -3 becomes 0 and 400 becomes 255.
            EXPECT_EQ(bytes_of_cell(r.cells[std::size_t(j_index(0x2423))]),
                      bytes_of_cell(blank_of(std::clamp(c.glyph.advance, 0, 255))));
        }
    }
}

// --- BDF as real files write it ---

TEST(X11Bdf, LenientWhereRealFilesDeviate)
{
    const TestFont font = jis_font({letter_a, hiragana_a, {0x2423, 6, 0, 0, {"#...#", ".#.#.", "..#.."}}});
    const std::string plain = bdf_text(font);
    const std::vector<Cell> expected = read_x11(bytes_of(plain)).cells;
    // Stepping on by the length of the new text skips what was just put in. For CrLf that text
    // contains the searched newline itself, and searching again from the same spot would never
    // end.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
    };
    // 9251 is 0x2423, so the code after -1 is the one that must count. In RowsWiderThanTheBox the
    // box has 5 columns: 0x57 is 01010111, whose last three bits lie past the box and must be
    // dropped, which leaves the 0x50 of the plain font.
    const Case cases[] = {
        {"CrLf", replaced(plain, "\n", "\r\n")},
        {"LowerCaseHex", replaced(replaced(plain, "F0\n", "f0\n"), "3F80\n", "3f80\n")},
        {"BlankAndCommentLines", replaced(replaced(plain, "\nBITMAP\n", "\n\nCOMMENT a bitmap follows\nBITMAP\n   \n"),
                                          "STARTCHAR", "COMMENT\nSTARTCHAR")},
        {"EncodingMinusOneThenCode", replaced(plain, "ENCODING 9251", "ENCODING -1 9251")},
        {"RowsWiderThanTheBox", replaced(plain, "BITMAP\n88\n50\n20\n", "BITMAP\n88FF\n57\n27\n")},
        {"FewerRowsThanTheBox", replaced(plain, "BBX 5 3 0 0\nBITMAP\n88\n50\n20\n", "BBX 5 5 0 -2\nBITMAP\n00\n00\n88\n")},
        {"UnknownKeywords", replaced(replaced(plain, "SIZE 12", "FOUNDRY x\nSIZE 12"), "DWIDTH", "VVECTOR 1 2\nDWIDTH")},
        {"NoEndFont", replaced(plain, "ENDFONT\n", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A substitution that matched nothing would compare the plain font with itself and pass.
        // This catches it, for instance after a change in how bdf_text lays out its lines.
        ASSERT_NE(c.text, plain);
        const ReadX11 r = read_x11(bytes_of(c.text));
        // This edit moves the box down to 2 below the baseline and gives only three of its five
        // rows, so the glyph itself changes and can't be compared with the plain font's.
        if (std::string(c.name) == "FewerRowsThanTheBox") {
            // Rows 3 and 4 of the box are zero: the glyph's last two rows
            // stand empty where the top of the cross was.
            const TestGlyph shortened{0x2423, 6, 0, -2, {".....", ".....", "#...#", ".....", "....."}};
            EXPECT_EQ(bytes_of_cell(r.cells[std::size_t(j_index(0x2423))]), bytes_of_cell(picture_cell(10, shortened)));
            continue;
        }
        for (int n = 0; n < strike_cells; ++n)
            ASSERT_EQ(bytes_of_cell(r.cells[std::size_t(n)]), bytes_of_cell(expected[std::size_t(n)])) << "cell " << n;
    }
}

// --- every PCF form the builder writes ---

TEST(X11Pcf, EveryFormGivesTheSameCells)
{
    // The glyph of U+3042 is 18 columns wide, so a row needs 3 bytes and takes 3, 4, 4 or 8 under
    // paddings of 1, 2, 4 and 8; a padding misread would shift the rows after the first. It also
    // hangs over the cell at the left, the right and the top.
    TestFont font = unicode_font({letter_a, {0x3042, 17, -1, -2, std::vector<std::string>(13, "#.##..#.#.###..#.#")},
                                  {0xFF71, 5, 2, 3, {"###", "#.#", "..#"}}});
    const std::vector<Cell> expected = read_x11(bytes_of(bdf_text(font))).cells;
    int forms = 0;
    for (int pad = 0; pad < 4; ++pad)
        for (int unit = 0; unit < 3; ++unit)
            for (const bool msb_bytes : {true, false})
                for (const bool msb_bits : {true, false})
                    for (const bool compressed : {true, false}) {
                        const PcfForm form{pad, unit, msb_bytes, msb_bits, compressed};
                        SCOPED_TRACE(::testing::Message() << "pad " << (1 << pad) << " unit " << (1 << unit)
                                                          << (msb_bytes ? " MSB" : " LSB") << " bytes"
                                                          << (msb_bits ? " MSB" : " LSB") << " bits"
                                                          << (compressed ? " compressed" : ""));
                        const ReadX11 r = read_x11(build_pcf(font, form));
                        ++forms;
                        for (int n = 0; n < strike_cells; ++n)
                            ASSERT_EQ(bytes_of_cell(r.cells[std::size_t(n)]), bytes_of_cell(expected[std::size_t(n)]))
                                << "cell " << n;
                    }
    // 4 paddings by 3 scan units by 2 by 2 by 2 is 96. The count fails if a loop is cut short.
    EXPECT_EQ(forms, 96);
}

TEST(X11Kind, OneLinePerFormat)
{
    const TestFont font = jis_font({letter_a});
    EXPECT_EQ(read_x11(in_form(font, Form::bdf)).kind, "  X11 BDF bitmap font\n");
    EXPECT_EQ(read_x11(in_form(font, Form::pcf)).kind, "  X11 PCF bitmap font\n");
    // The format named is that of the font inside, so the line can be settled only once the gzip
    // layer is off.
    EXPECT_EQ(read_x11(in_form(font, Form::bdf_gzip)).kind, "  X11 BDF bitmap font, gzip-compressed\n");
    EXPECT_EQ(read_x11(in_form(font, Form::pcf_gzip)).kind, "  X11 PCF bitmap font, gzip-compressed\n");
}

// Each kind is told by its first bytes alone; gzip is no kind of its own
// but a wrapping the run takes off first.
TEST(FontKinds, ByContentOnly)
{
    struct Case {
        const char* name;
        Bytes bytes;
        const char* kind;  // the row's name, or null for none
    };
    const char* const truetype = "TrueType or OpenType with bitmaps and their collections";
    // An empty file falls to the TrueType kind, not to none, while a BDF keyword short of its last
    // letter is no kind at all.
    const Case cases[] = {
        {"Bdf", bytes_of("STARTFONT 2.1\n"), "BDF"},
        {"Pcf", {0x01, 'f', 'c', 'p'}, "PCF"},
        {"TrueType", {0x00, 0x01, 0x00, 0x00}, truetype},
        {"Collection", bytes_of("ttcf"), truetype},
        {"Woff", bytes_of("wOFF"), truetype},
        {"Empty", {}, truetype},
        {"BdfCutInItsKeyword", bytes_of("STARTFON"), nullptr},
        {"Gzip", {0x1F, 0x8B}, nullptr},
        {"OneByte", {0x1F}, nullptr},
        {"Text", bytes_of("hello, world\n"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FontKindRow* row = find_font_kind(font_image(c.bytes));
        // A missing row and a null kind both become "(none)" before they are compared, since a
        // std::string can't be made from a null pointer.
        EXPECT_EQ(row ? std::string(row->name) : std::string("(none)"), c.kind ? c.kind : "(none)");
    }
}

// --- gzip ---

TEST(X11Gzip, MembersOneAfterAnother)
{
    const TestFont font = jis_font({letter_a, hiragana_a});
    const Bytes pcf = build_pcf(font);
    // The cut falls in the middle of the font, so neither member is a font by itself. The gzip
    // format lets members follow one another, and their inflated data must be joined in order.
    const std::size_t half = pcf.size() / 2;
    Bytes two = gzip_bytes(Bytes(pcf.begin(), pcf.begin() + long(half)));
    const Bytes second = gzip_bytes(Bytes(pcf.begin() + long(half), pcf.end()));
    two.insert(two.end(), second.begin(), second.end());
    const ReadX11 r = read_x11(two);
    const ReadX11 plain = read_x11(pcf);
    for (int n = 0; n < strike_cells; ++n)
        ASSERT_EQ(bytes_of_cell(r.cells[std::size_t(n)]), bytes_of_cell(plain.cells[std::size_t(n)]));
}

// A member that inflates past the bound: a run of zeros compresses about
// a thousand to one.
Bytes gzip_bomb(std::size_t inflated)
{
    z_stream s{};
    // Window bits of 15 plus 16 make zlib write a gzip header and trailer instead of its own
    // wrapper.
    deflateInit2(&s, 9, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY);
    // The same 1 MiB block is fed again and again, so the inflated size is never held in memory
    // here.
    const Bytes zeros(std::size_t(1) << 20, 0);
    Bytes out(std::size_t(1) << 20);
    std::size_t written = 0, fed = 0;
    for (;;) {
        // For 256 MiB + 1 the loop runs 257 times: 256 full blocks, then one of a single byte, and
        // only that last one goes in with Z_FINISH.
        const bool last = fed + zeros.size() >= inflated;
        s.next_in = const_cast<Bytef*>(zeros.data());
        s.avail_in = uInt(std::min(zeros.size(), inflated - fed));
        fed += s.avail_in;
        do {
            // Keeps at least 64 KiB free for the next call. Growing may move the buffer, so
            // next_out and avail_out are worked out again from written on every round.
            if (out.size() - written < 65536) out.resize(out.size() * 2);
            s.next_out = out.data() + written;
            s.avail_out = uInt(out.size() - written);
            deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
            written = out.size() - s.avail_out;
        } while (s.avail_out == 0 || (last && s.avail_in == 0 && deflate(&s, Z_FINISH) != Z_STREAM_END));
        if (last) break;
    }
    deflateEnd(&s);
    out.resize(written);
    return out;
}

TEST(X11Gzip, DamageBombsAndStrangers)
{
    const Bytes gz = gzip_bytes(build_pcf(jis_font({letter_a, hiragana_a})));
    Bytes damaged = gz;
    damaged[gz.size() / 2] ^= 0x55;
    Bytes bad_check = gz;
    // A member ends in 8 bytes, the checksum and then the length, so size - 6 is the third byte of
    // the checksum: the data inflate in full and only the check fails.
    bad_check[gz.size() - 6] ^= 1;  // the CRC-32
    Bytes trailing = gz;
    trailing.insert(trailing.end(), {'x', 'y', 'z'});
    struct Case {
        const char* name;
        Bytes bytes;
        std::string failure;
    };
    // Truncated loses 9 bytes, the 8 of the trailer and one of compressed data; HeaderOnly keeps
    // the 10 fixed header bytes and nothing more. Bomb is one byte past the bound, and the same
    // size without that byte must pass below.
    const Case cases[] = {
        {"Truncated", Bytes(gz.begin(), gz.end() - 9), "the gzip file is cut short."},
        {"HeaderOnly", Bytes(gz.begin(), gz.begin() + 10), "the gzip file is cut short."},
        {"CheckFails", bad_check, "the gzip data are damaged: incorrect data check."},
        {"TrailingBytes", trailing, "3 bytes that are no gzip member follow the gzip data."},
        {"NotAFont", gzip_bytes(bytes_of("hello")),
         "This file is not a TrueTypeFont (it is none of the kinds the tool reads: " + font_kind_names() +
             ", or any of them gzip-compressed)."},
        {"GzipInGzip", gzip_bytes(gz), "the gzip-compressed file holds gzip-compressed data again; only one level is read."},
        {"Bomb", gzip_bomb((std::size_t(256) << 20) + 1), "the gzip-compressed font inflates to more than 256 MiB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure_of([&] { read_x11(c.bytes); }), c.failure);
    }
    // Wherever the damage falls, one line says so.
    const std::string damage = failure_of([&] { read_x11(damaged); });
    // What zlib reports depends on which bits were hit, so only the start of the message is
    // checked; rfind from position 0 tests for a prefix.
    EXPECT_EQ(damage.rfind("the gzip data", 0), 0u) << damage;
    // Exactly at the bound is still a font's size.
    EXPECT_EQ(failure_of([&] { gunzip_font_image(font_image(gzip_bomb(std::size_t(256) << 20))); }), "(no failure)");
}

}  // namespace

namespace {

// The tool itself, on a font in each form: its lines, and a PCF file named as
// its own J file, which is drawn from as it stands, gives the same files.
TEST(X11Tool, EachFormAndAFontNamedAsItsOwnFile)
{
    const TestFont font = jis_font({hiragana_a});
    const Bytes pcf = build_pcf(font);
    ScratchDir dir;
    write_file_bytes(dir.path() / "k.pcf", pcf);
    const ToolRun run = run_ttf2kelmu({"k.pcf"}, dir.path());
    EXPECT_EQ(run.out, "  X11 PCF bitmap font\nWriting Fixed12x12A.bin\nWriting Fixed12x12J.bin\n");
    EXPECT_EQ(run.status, 0);
    const Bytes j = read_file_bytes(dir.path() / "Fixed12x12J.bin");

    // Input and J output share one name here. The J file coming out equal to the first run's shows
    // that the font's data stayed intact while its own file was replaced.
    ScratchDir own;
    write_file_bytes(own.path() / "Fixed12x12J.bin", pcf);
    const ToolRun again = run_ttf2kelmu({"Fixed12x12J.bin"}, own.path());
    EXPECT_EQ(again.out, run.out + "  (replaced an existing file)\n");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(read_file_bytes(own.path() / "Fixed12x12J.bin"), j);

    ScratchDir bdf;
    write_file_bytes(bdf.path() / "k.bdf.gz", gzip_bytes(bytes_of(bdf_text(font))));
    const ToolRun from_bdf = run_ttf2kelmu({"k.bdf.gz"}, bdf.path());
    EXPECT_EQ(from_bdf.out,
              "  X11 BDF bitmap font, gzip-compressed\nWriting Fixed12x12A.bin\nWriting Fixed12x12J.bin\n");
    EXPECT_EQ(read_file_bytes(bdf.path() / "Fixed12x12J.bin"), j);
}

}  // namespace

namespace {

// A BDF font whose line of 18 rows is tall only by glyphs no cell reaches:
// its cells stand on the 14 rows its reached glyphs span, highest ink on the
// first row (FreeType's reading of it is compared cell by cell in
// x11_front_end_diff).
TEST(X11Tool, TallLineWhoseGlyphsFit)
{
    ScratchDir dir;
    // The font is named by its path outside the scratch directory, so the listing below holds the
    // tool's output alone.
    const ToolRun run = run_ttf2kelmu({(source_dir() / "tests" / "fixtures" / "tall_fits.bdf").string()}, dir.path());
    EXPECT_EQ(run.out, "  X11 BDF bitmap font\n"
                       "  Strike 12x18: cell height 18 is above 15; its glyphs fit in 14 rows\n"
                       "Writing Fit12x14A.bin\nWriting Fit12x14J.bin\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(list_files(dir.path()), (std::vector<std::string>{"Fit12x14A.bin", "Fit12x14J.bin"}));
    const Bytes a = read_file_bytes(dir.path() / "Fit12x14A.bin");
    const Bytes j = read_file_bytes(dir.path() / "Fit12x14J.bin");
    ASSERT_EQ(a.size(), a_file_bytes);
    ASSERT_EQ(j.size(), j_file_bytes);
    // A cell takes 32 bytes, with the advance in byte 0. A row is two bytes from cell_row_offset
    // on, the low byte first.
    const auto row = [](const Bytes& file, int cell, int r) {
        return file[std::size_t(32 * cell + cell_row_offset(r))] | file[std::size_t(32 * cell + cell_row_offset(r) + 1)] << 8;
    };
    // j_index counts from the first A cell, so a_file_cells comes off to get the position inside
    // the J file.
    const int hiragana = j_index(0x2422) - a_file_cells, g = a_index('g'), letter = a_index('A');
    // Rows count down from the highest ink, 11 above the baseline: A's top at 7 gives row 11 - 7 =
    // 4, and the third row below the baseline is row 11 + 3 - 1 = 13.
    EXPECT_EQ(row(j, hiragana, 0), 0x0400) << "U+3042's top row, 11 above the baseline";
    EXPECT_EQ(row(a, g, 13), 0x6000) << "g's bottom row, 3 below";
    EXPECT_EQ(row(a, letter, 4), 0x6000) << "A's top row, 7 above";
    EXPECT_EQ(row(a, letter, 3), 0);
    for (const Bytes* file : {&a, &j})
        for (std::size_t cell = 0; cell < file->size() / 32; ++cell)
            ASSERT_EQ(row(*file, int(cell), 14), 0) << "no ink below the 14 rows, cell " << cell;
    // U+00AC for both cells of U+FFE2.
    const std::size_t not_sign = std::size_t(j_index(0x224C) - a_file_cells), again = std::size_t(j_index(0x7C7B) - a_file_cells);
    EXPECT_EQ(Bytes(j.begin() + long(32 * not_sign), j.begin() + long(32 * not_sign + 32)),
              Bytes(j.begin() + long(32 * again), j.begin() + long(32 * again + 32)));
    // Two blank cells would be equal as well, but at the strike's widthMax of 12; an advance of 6
    // shows that the glyph was drawn.
    EXPECT_EQ(j[32 * not_sign], 6);
}

}  // namespace
