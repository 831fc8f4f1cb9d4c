#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "font_builder.h"
#include "support/exclamation.h"
#include "support/run_tool.h"
#include "x11_builder.h"

namespace {

const std::string usage =
    "ttf2kelmu version 1.0 - Convert embedded bitmap data of TrueType font to kelmu font\n"
    "usage:  ttf2kelmu file.ttf\n";

// A glyph of its own for each strike, so that a file shows which strike it
// came from.
Glyph bar_of(int width)
{
    return Glyph{std::vector<std::string>(4, std::string(static_cast<std::size_t>(width), '#')), 0, 4, width + 1};
}

struct StrikeOf {
    int widthMax;
    int ascender;
    int descender;
};

// '!' drawn in every strike, as a bar as wide as the strike's place in the font.
Bytes truetype_font(const std::string& name, const std::vector<StrikeOf>& strikes)
{
    Bytes ebdt = new_ebdt();
    std::vector<StrikeFields> fields;
    int width = 1;
    for (const StrikeOf& s : strikes) {
        const IndexSubtable sub = make_subtable(1, 2, {{1, bar_of(width++)}}, ebdt);
        fields.push_back({static_cast<std::uint8_t>(s.widthMax), static_cast<std::int8_t>(s.ascender),
                         static_cast<std::int8_t>(s.descender), {sub}});
    }
    return bitmap_font(fields, ebdt, unicode_cmap({{'!', 1}, {0x3042, 1}}), name_table({{1, 0, 0, 6, ascii(name)}}));
}

// A half-width font of 12 rows, as the X11 pairs' ANK halves are.
TestFont ank_bdf(const std::vector<std::string>& a_rows)
{
    return test_font("Ank", "JISX0201.1976", "0", 10, 2, {{0x41, 6, 0, 0, a_rows}, {0xB1, 6, 0, 0, {"###", "#.#"}}});
}

struct PairRun {
    ToolRun tool;
    std::vector<std::string> files;
};

PairRun run_in(ScratchDir& dir, const std::vector<std::string>& args)
{
    PairRun r{run_ttf2kelmu(args, dir.path()), list_files(dir.path())};
    return r;
}

Bytes file_of(const ScratchDir& dir, const std::string& name)
{
    return read_file_bytes(dir.path() / name);
}

// Each half alone, then the pair: the pair's A files are the second font's
// own, its J files and names the first font's, whatever kind either is.
TEST(PairEndToEnd, AFilesFromTheSecondFontJFilesAndNamesFromTheFirst)
{
    const Bytes main = truetype_font("Main", {{12, 9, -3}, {14, 12, -3}});
    // Two strikes of height 15: the first in the font's order is taken.
    const Bytes second = truetype_font("Two", {{7, 9, -3}, {8, 12, -3}, {9, 12, -3}});
    ScratchDir alone_main, alone_second, pair;
    write_file_bytes(alone_main.path() / "main.ttf", main);
    write_file_bytes(alone_second.path() / "two.ttf", second);
    write_file_bytes(pair.path() / "main.ttf", main);
    write_file_bytes(pair.path() / "two.ttf", second);
    ASSERT_EQ(run_in(alone_main, {"main.ttf"}).tool.status, 0);
    ASSERT_EQ(run_in(alone_second, {"two.ttf"}).tool.status, 0);
    const PairRun r = run_in(pair, {"-a", "two.ttf", "main.ttf"});
    EXPECT_EQ(r.tool.err, "");
    EXPECT_EQ(r.tool.status, 0);
    EXPECT_EQ(r.tool.out,
              "  Microsoft TrueType/OpenType\n"
              "  A cells from two.ttf: Microsoft TrueType/OpenType, strikes 07x12, 08x15\n"
              "Writing Main12x12A.bin\nWriting Main12x12J.bin\nWriting Main14x15A.bin\nWriting Main14x15J.bin\n");
    EXPECT_EQ(r.files, (std::vector<std::string>{"Main12x12A.bin", "Main12x12J.bin", "Main14x15A.bin",
                                                 "Main14x15J.bin", "main.ttf", "two.ttf"}));
    EXPECT_EQ(file_of(pair, "Main12x12A.bin"), file_of(alone_second, "Two07x12A.bin"));
    EXPECT_EQ(file_of(pair, "Main14x15A.bin"), file_of(alone_second, "Two08x15A.bin"));
    EXPECT_NE(file_of(pair, "Main14x15A.bin"), file_of(alone_second, "Two09x15A.bin"));
    EXPECT_EQ(file_of(pair, "Main12x12J.bin"), file_of(alone_main, "Main12x12J.bin"));
    EXPECT_EQ(file_of(pair, "Main14x15J.bin"), file_of(alone_main, "Main14x15J.bin"));

    // Spelled every way, the option does the same.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--ank", "two.ttf", "main.ttf"}, {"--ank=two.ttf", "main.ttf"},
          {"main.ttf", "-a", "two.ttf"}}) {
        ScratchDir again;
        write_file_bytes(again.path() / "main.ttf", main);
        write_file_bytes(again.path() / "two.ttf", second);
        const PairRun a = run_in(again, args);
        EXPECT_EQ(a.tool.out, r.tool.out);
        EXPECT_EQ(file_of(again, "Main14x15A.bin"), file_of(pair, "Main14x15A.bin"));
    }
}

TEST(PairEndToEnd, X11HalfAsTheSecondFont)
{
    const Bytes main = truetype_font("Main", {{12, 9, -3}});
    const Bytes ank = gzip_bytes(build_pcf(ank_bdf({"##", "##"})));
    ScratchDir alone, pair;
    write_file_bytes(alone.path() / "ank.pcf.gz", ank);
    write_file_bytes(pair.path() / "main.ttf", main);
    write_file_bytes(pair.path() / "ank.pcf.gz", ank);
    ASSERT_EQ(run_in(alone, {"ank.pcf.gz"}).tool.status, 0);
    const PairRun r = run_in(pair, {"-a", "ank.pcf.gz", "main.ttf"});
    EXPECT_EQ(r.tool.out, "  Microsoft TrueType/OpenType\n"
                          "  A cells from ank.pcf.gz: X11 PCF bitmap font, gzip-compressed, strike 06x12\n"
                          "Writing Main12x12A.bin\nWriting Main12x12J.bin\n");
    EXPECT_EQ(file_of(pair, "Main12x12A.bin"), file_of(alone, "Ank06x12A.bin"));
}

// A strike of a height the second font lacks is passed over in its place;
// the others are written. Where none is left, the last line says why.
TEST(PairEndToEnd, PassesOverTheHeightsTheSecondFontLacks)
{
    const std::string kind = "  Microsoft TrueType/OpenType\n";
    const std::string a_cells = "  A cells from f2: X11 BDF bitmap font, strike 06x12\n";
    const std::string lacks_15 = "  Strike 14x15: the -a font has no strike of cell height 15, passed over\n";
    const std::string writes_12 = "Writing Main12x12A.bin\nWriting Main12x12J.bin\n";
    const std::vector<std::string> files_12 = {"Main12x12A.bin", "Main12x12J.bin", "f2", "main.ttf"};
    const std::vector<std::string> no_files = {"f2", "main.ttf"};
    const std::string ank_12 = bdf_text(ank_bdf({"##", "##"}));
    // Its one glyph needs all 18 rows of its line: no strike of its own gets files.
    const std::string ank_tall =
        bdf_text(test_font("Ank", "JISX0201.1976", "0", 14, 4, {{0x41, 6, 0, -4, std::vector<std::string>(18, "#")}}));
    struct Case {
        const char* name;
        Bytes main;
        std::string second;
        std::string out;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"InPartAfterAFile", truetype_font("Main", {{12, 9, -3}, {14, 12, -3}}), ank_12,
         kind + a_cells + writes_12 + lacks_15, files_12},
        {"InPartBeforeAFile", truetype_font("Main", {{14, 12, -3}, {12, 9, -3}}), ank_12,
         kind + a_cells + lacks_15 + writes_12, files_12},
        {"InWhole", truetype_font("Main", {{14, 12, -3}, {8, 5, -3}}), ank_12,
         kind + lacks_15 + "  Strike 08x8: the -a font has no strike of cell height 8, passed over\n" +
             "  Nothing written: the -a font has no strike of these heights (its strikes: 12)\n",
         no_files},
        {"SecondFontWithoutStrikes", truetype_font("Main", {{12, 9, -3}}), ank_tall,
         kind + "  Strike 12x12: the -a font has no strike of cell height 12, passed over\n" +
             "  Nothing written: the -a font has no strike of these heights (its strikes: none)\n",
         no_files},
        // A tall strike whose glyphs fit is matched by the height it fits in.
        {"TallStrikeFittedToAHeightItLacks", truetype_font("Main", {{12, 9, -3}, {16, 12, -4}}), ank_12,
         kind + a_cells + writes_12 + "  Strike 16x16: cell height 16 is above 15; its glyphs fit in 4 rows\n" +
             "  Strike 16x4: the -a font has no strike of cell height 4, passed over\n",
         files_12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file_bytes(dir.path() / "main.ttf", c.main);
        write_file_bytes(dir.path() / "f2", bytes_of(c.second));
        const PairRun r = run_in(dir, {"-a", "f2", "main.ttf"});
        EXPECT_EQ(r.tool.out, c.out);
        EXPECT_EQ(r.tool.err, "");
        EXPECT_EQ(r.tool.status, 0);
        EXPECT_EQ(r.files, c.files);
    }
}

// Every refusal comes before any file: the second font is read and its A
// cells composed first.
TEST(PairEndToEnd, RefusedBeforeAnyFile)
{
    const Bytes main = truetype_font("Main", {{12, 9, -3}, {14, 12, -3}});
    const std::string bad_bdf = bdf_text(ank_bdf({"##", "##"}));
    std::string damaged = bad_bdf;
    damaged.replace(damaged.find("BBX 2 2 0 0"), 11, "BBX 2 x 0 0");  // the box of 'A', which the A file reaches
    struct Case {
        const char* name;
        std::string second;
        std::string err;
    };
    const Case cases[] = {
        {"SecondFontNoFont", "hello\n",
         "  Error: f2 (the -a font): This file is not a TrueTypeFont (it is none of the kinds the tool reads: "
         "TrueType or OpenType with bitmaps and their collections, BDF, PCF, FONTX2, or any of them "
         "gzip-compressed).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file_bytes(dir.path() / "main.ttf", main);
        write_file_bytes(dir.path() / "f2", bytes_of(c.second));
        const PairRun r = run_in(dir, {"-a", "f2", "main.ttf"});
        EXPECT_EQ(r.tool.out, "");
        EXPECT_EQ(r.tool.err, c.err);
        EXPECT_EQ(r.tool.status, 1);
        EXPECT_EQ(r.files, (std::vector<std::string>{"f2", "main.ttf"}));
    }
    // Damage in the second font is named as its own: the same message its
    // own run gives, after the font's name.
    ScratchDir dir;
    write_file_bytes(dir.path() / "main.ttf", main);
    write_file_bytes(dir.path() / "f2.bdf", bytes_of(damaged));
    const PairRun own = run_in(dir, {"f2.bdf"});
    ASSERT_EQ(own.tool.status, 1);
    const std::string prefix = "  Error: ";
    ASSERT_EQ(own.tool.err.rfind(prefix, 0), 0u);
    const PairRun r = run_in(dir, {"-a", "f2.bdf", "main.ttf"});
    EXPECT_EQ(r.tool.out, "");
    EXPECT_EQ(r.tool.err, prefix + "f2.bdf (the -a font): " + own.tool.err.substr(prefix.size()));
    EXPECT_EQ(r.tool.status, 1);
    EXPECT_EQ(r.files, (std::vector<std::string>{"f2.bdf", "main.ttf"}));
}

TEST(PairEndToEnd, MisuseOfTheOption)
{
    const std::string no_font = usage + "  -a needs a font; ttf2kelmu --help lists the options\n";
    const std::string twice = usage + "  -a is given twice; ttf2kelmu --help lists the options\n";
    const std::vector<std::pair<std::vector<std::string>, std::string>> misuses = {
        {{"-a"}, no_font},
        {{"main.ttf", "-a"}, no_font},
        // The font is taken as the -a font, and no font is left.
        {{"-a", "main.ttf"}, usage},
        {{"-a", "", "main.ttf"}, no_font},
        {{"--ank=", "main.ttf"}, no_font},
        {{"-a", "main.ttf", "-a", "main.ttf", "main.ttf"}, twice},
        {{"--ank", "main.ttf", "--ank=main.ttf", "main.ttf"}, twice},
    };
    for (const auto& [args, err] : misuses) {
        ScratchDir dir;
        write_file_bytes(dir.path() / "main.ttf", truetype_font("Main", {{12, 9, -3}}));
        const PairRun r = run_in(dir, args);
        EXPECT_EQ(r.tool.out, "");
        EXPECT_EQ(r.tool.err, err);
        EXPECT_EQ(r.tool.status, 1);
        EXPECT_EQ(r.files, std::vector<std::string>{"main.ttf"});
    }
}

// The second font named as the first font's A file: it is read whole before
// that file is written over, so the A file holds its cells all the same.
TEST(PairEndToEnd, SecondFontNamedAsAnOutputFile)
{
    const Bytes main = truetype_font("Main", {{12, 9, -3}});
    const Bytes ank = build_pcf(ank_bdf({"##", "##"}));
    ScratchDir alone, pair;
    write_file_bytes(alone.path() / "ank.pcf", ank);
    ASSERT_EQ(run_in(alone, {"ank.pcf"}).tool.status, 0);
    write_file_bytes(pair.path() / "main.ttf", main);
    write_file_bytes(pair.path() / "Main12x12A.bin", ank);
    const PairRun r = run_in(pair, {"-a", "Main12x12A.bin", "main.ttf"});
    EXPECT_EQ(r.tool.err, "");
    EXPECT_EQ(r.tool.status, 0);
    EXPECT_EQ(file_of(pair, "Main12x12A.bin"), file_of(alone, "Ank06x12A.bin"));
}

}  // namespace
