#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "font_builder.h"
#include "support/exclamation.h"
#include "support/run_tool.h"
#include "x11_builder.h"

namespace {

// A strike of one glyph for '!': the tall bar, which no cell holds, or the
// short '!', which fits a cell whatever the strike's own height.
struct StrikeOf {
    int widthMax;
    int maxBeforeBL;
    int minAfterBL;
    int ppem;
    bool tall;
};

std::vector<Table> font_tables(const std::vector<StrikeOf>& strikes)
{
    Bytes ebdt = new_ebdt();
    std::vector<StrikeFields> fields;
    for (const StrikeOf& s : strikes) {
        const IndexSubtable sub = make_subtable(1, 2, {{1, s.tall ? tall_bar : exclamation}}, ebdt);
        StrikeFields f{static_cast<std::uint8_t>(s.widthMax), static_cast<std::int8_t>(s.maxBeforeBL),
                       static_cast<std::int8_t>(s.minAfterBL), {sub}};
        f.ppem = static_cast<std::uint8_t>(s.ppem);
        fields.push_back(f);
    }
    return bitmap_font_tables(fields, ebdt, unicode_cmap({{'!', 1}}), name_table({{1, 0, 0, 6, ascii("N")}}));
}

const std::string kind = "  Microsoft TrueType/OpenType\n";

std::string needs_16(const std::string& name, int height)
{
    return "  Strike " + name + ": cell height " + std::to_string(height) +
           " is above 15 and its glyphs need 16 rows, passed over\n";
}

struct NameCase {
    std::string name;
    Bytes font;
    std::vector<std::string> args;  // before the font's name, f.ttf
    std::string out;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

std::vector<NameCase> name_cases()
{
    const auto font = [](const std::vector<StrikeOf>& strikes) { return build_sfnt(0x00010000, font_tables(strikes)); };
    return {
        // wqy-zenhei's 14- and 15-pixel strikes are both 15x20.
        {"TwoOfOneName", font({{15, 14, -6, 14, true}, {15, 14, -6, 15, true}}), {},
         kind + needs_16("15x20 (14 pixels)", 20) + needs_16("15x20 (15 pixels)", 20) +
             "  Nothing written: no strike of 15 rows or fewer\n"},
        {"OneAlone", font({{15, 14, -6, 14, true}}), {},
         kind + needs_16("15x20", 20) + "  Nothing written: no strike of 15 rows or fewer\n"},
        {"OtherWidths", font({{15, 14, -6, 14, true}, {16, 14, -6, 15, true}}), {},
         kind + needs_16("15x20", 20) + needs_16("16x20", 20) + "  Nothing written: no strike of 15 rows or fewer\n"},
        {"OtherHeights", font({{15, 14, -6, 14, true}, {15, 14, -7, 14, true}}), {},
         kind + needs_16("15x20", 20) + needs_16("15x21", 21) + "  Nothing written: no strike of 15 rows or fewer\n"},
        // Only the two whose names meet; the one between keeps its name.
        {"TwoOfThree", font({{15, 14, -6, 14, true}, {16, 14, -6, 16, true}, {15, 14, -6, 15, true}}), {},
         kind + needs_16("15x20 (14 pixels)", 20) + needs_16("16x20", 20) + needs_16("15x20 (15 pixels)", 20) +
             "  Nothing written: no strike of 15 rows or fewer\n"},
        // One fits and one does not: both lines name the strike.
        {"OneFitsTheOtherNot", font({{15, 14, -6, 14, false}, {15, 14, -6, 15, true}}), {},
         kind + "  Strike 15x20 (14 pixels): cell height 20 is above 15; its glyphs fit in 4 rows\n" +
             "Writing N15x 4A.bin\nWriting N15x 4J.bin\n" + needs_16("15x20 (15 pixels)", 20)},
        // Strikes no taller than the cell say no line; the two written ones
        // share their files' name, which the note tells.
        {"WrittenStrikesSayNoName", font({{12, 9, -3, 11, false}, {12, 9, -3, 12, false}}), {},
         kind + "Writing N12x12A.bin\nWriting N12x12J.bin\nWriting N12x12A.bin\n"
                "  (replaced a file this run wrote)\nWriting N12x12J.bin\n  (replaced a file this run wrote)\n"},
        // Two members are two fonts: each names its strike alone.
        {"MembersOfACollection",
         build_collection({{0x00010000, font_tables({{15, 14, -6, 14, true}})},
                           {0x00010000, font_tables({{15, 14, -6, 15, true}})}}),
         {},
         "  Microsoft TrueTypeCollection\n" + kind + needs_16("15x20", 20) + kind + needs_16("15x20", 20) +
             "  Nothing written: no strike of 15 rows or fewer\n"},
        // A pair passes over two strikes of one name: the pixel size tells them apart.
        {"PassedOverInAPair", font({{12, 9, -3, 11, false}, {12, 9, -3, 12, false}}), {"-a", "a.bdf"},
         kind + "  Strike 12x12 (11 pixels): the -a font has no strike of cell height 12, passed over\n" +
             "  Strike 12x12 (12 pixels): the -a font has no strike of cell height 12, passed over\n" +
             "  Nothing written: the -a font has no strike of these heights (its strikes: 14)\n"},
        // The fitted strike's pair line is 15x4, the tall one's 15x20: no name meets another.
        {"FittedAndPassedOverInAPair", font({{15, 14, -6, 14, false}, {15, 14, -6, 15, true}}), {"-a", "a.bdf"},
         kind + "  Strike 15x20 (14 pixels): cell height 20 is above 15; its glyphs fit in 4 rows\n" +
             "  Strike 15x4: the -a font has no strike of cell height 4, passed over\n" +
             needs_16("15x20 (15 pixels)", 20) +
             "  Nothing written: the -a font has no strike of these heights (its strikes: 14)\n"},
    };
}

class StrikeNamesEndToEnd : public ::testing::TestWithParam<NameCase> {};

TEST_P(StrikeNamesEndToEnd, Run)
{
    const NameCase& c = GetParam();
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", c.font);
    // A half-width font of 14 rows, for the pairs.
    write_file_bytes(dir.path() / "a.bdf", bytes_of(bdf_text(test_font("Ank", "JISX0201.1976", "0", 11, 3,
                                                                        {{0x41, 6, 0, 0, {"##", "##"}}}))));
    std::vector<std::string> args = c.args;
    args.push_back("f.ttf");
    const ToolRun run = run_ttf2kelmu(args, dir.path());
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, StrikeNamesEndToEnd, ::testing::ValuesIn(name_cases()),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

}  // namespace
