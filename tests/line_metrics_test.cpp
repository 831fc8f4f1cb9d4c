#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_builder.h"
#include "support/cell_picture.h"
#include "support/exclamation.h"
#include "support/run_tool.h"

namespace {

// Strikes made by fonttosfnt leave maxBeforeBL and minAfterBL at 0 and carry
// the font's ascent and descent in ascender and descender.
struct LineMetricsCase {
    const char* name;
    int ascender, descender, maxBeforeBL, minAfterBL;
    std::string out;    // after the kind line
    std::string a_file;  // empty when no file is written
    int top;             // the exclamation's top row
};

const LineMetricsCase line_metrics_cases[] = {
    {"both_zero_take_ascender_and_descender", 10, -2, 0, 0,
     "Writing sbit16x12A.bin\nWriting sbit16x12J.bin\n", "sbit16x12A.bin", 6},
    {"only_maxBeforeBL_zero", 10, -2, 0, -2, "Writing sbit16x 2A.bin\nWriting sbit16x 2J.bin\n", "sbit16x 2A.bin", -4},
    {"only_minAfterBL_zero", 10, -2, 10, 0, "Writing sbit16x10A.bin\nWriting sbit16x10J.bin\n", "sbit16x10A.bin", 6},
    {"both_set_ascender_ignored", 9, -4, 10, -2, "Writing sbit16x12A.bin\nWriting sbit16x12J.bin\n",
     "sbit16x12A.bin", 6},
    // Too tall by its line, but the exclamation's ink spans 4 rows: its top row is the cell's first.
    {"both_zero_and_too_tall", 14, -4, 0, 0,
     "  Strike 16x18: cell height 18 is above 15; its glyphs fit in 4 rows\nWriting sbit16x 4A.bin\nWriting sbit16x 4J.bin\n",
     "sbit16x 4A.bin", 0},
    {"all_zero", 0, 0, 0, 0, "Writing sbit16x 0A.bin\nWriting sbit16x 0J.bin\n", "sbit16x 0A.bin", -4},
};

class LineMetricsEndToEnd : public ::testing::TestWithParam<LineMetricsCase> {};

TEST_P(LineMetricsEndToEnd, GiveTheCellHeightAndPlacement)
{
    const LineMetricsCase& c = GetParam();
    Bytes ebdt = new_ebdt();
    const IndexSubtable s = make_subtable(1, 2, {{1, exclamation}}, ebdt);
    Bytes font = bitmap_font({{16, 12, -3, {s}}}, ebdt, unicode_cmap({{'!', 1}}));
    const std::size_t record = table_offset(font, 1) + bitmap_size_table_pos(0);
    patch_u8(font, record + 16, c.ascender & 0xFF);
    patch_u8(font, record + 17, c.descender & 0xFF);
    patch_u8(font, record + 24, c.maxBeforeBL & 0xFF);
    patch_u8(font, record + 25, c.minAfterBL & 0xFF);

    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", font);
    const ToolRun run = run_ttf2kelmu({"f.ttf"}, dir.path());
    EXPECT_EQ(run.out, "  Microsoft TrueType/OpenType\n" + c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    if (c.a_file.empty()) {
        EXPECT_EQ(list_files(dir.path()), std::vector<std::string>{"f.ttf"});
        return;
    }
    // The exclamation (4 rows, bottom 0) stands with its top row at c.top:
    // its rows are "#", "#", ".", "#" in column 1.
    std::vector<std::string> rows(15, blank_row);
    const char* glyph_rows[] = {".#..............", ".#..............", blank_row.c_str(), ".#.............."};
    for (int r = 0; r < 4; ++r)
        if (c.top + r >= 0 && c.top + r < 15) rows[static_cast<std::size_t>(c.top + r)] = glyph_rows[r];
    const Bytes a = read_file_bytes(dir.path() / c.a_file);
    ASSERT_EQ(a.size(), 159u * 32);
    EXPECT_EQ(picture_of(a.data() + 32), cell_picture(3, rows));
}

INSTANTIATE_TEST_SUITE_P(LineMetrics, LineMetricsEndToEnd, ::testing::ValuesIn(line_metrics_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
