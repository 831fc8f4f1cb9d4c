#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_builder.h"
#include "support/cell_picture.h"
#include "support/code_cell.h"
#include "support/fail_throws.h"
#include "support/ten_by_three.h"

namespace {

// ten_by_three with deep pixels: '#' and '+' (half intensity) are set in the
// cell, '.' and '-' (one below half) are not, so its cell is ten_by_three's.
Glyph deep_glyph(int depth, int bearingX = 1)
{
    Glyph g = ten_by_three;
    g.rows = {"#-.....-.+",
              ".+.#+#+.#-",
              "++-....-#+"};
    g.bearingX = bearingX;
    g.depth = depth;
    return g;
}

// The same glyph moved to column 10: its last four columns fall off the cell.
const Picture deep_clipped_cell = cell_picture(11, {
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "..........#.....",
    "...........#.###",
    "..........##....",
    "................",
    "................",
    "................",
    "................",
    "................",
});

struct DepthCase {
    int depth;
    int indexFormat;
    int imageFormat;
};

std::string depth_case_name(const ::testing::TestParamInfo<DepthCase>& info)
{
    return "depth" + std::to_string(info.param.depth) + "_image" + std::to_string(info.param.imageFormat);
}

std::vector<DepthCase> depth_cases()
{
    std::vector<DepthCase> cases;
    for (int depth : {2, 4, 8})
        for (int imageFormat : {1, 2, 5, 6, 7}) cases.push_back({depth, imageFormat == 5 ? 2 : 1, imageFormat});
    return cases;
}

Bytes deep_font(const DepthCase& c, const Glyph& glyph, int bitDepth)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable s = make_subtable(c.indexFormat, c.imageFormat, {{1, glyph}}, ebdt);
    StrikeFields strike{9, 12, -3, {s}};
    strike.bitDepth = static_cast<std::uint8_t>(bitDepth);
    return bitmap_font({strike}, ebdt, unicode_cmap({{'A', 1}}));
}

class DeepStrike : public ::testing::TestWithParam<DepthCase> {};

// A pixel is set from half intensity up, in byte- and bit-aligned rows alike.
TEST_P(DeepStrike, SetsPixelsFromHalfIntensity)
{
    const DepthCase& c = GetParam();
    EXPECT_EQ(cell_of(deep_font(c, deep_glyph(c.depth), c.depth), 1), ten_by_three_cell);
    EXPECT_EQ(cell_of(deep_font(c, deep_glyph(c.depth, 10), c.depth), 1), deep_clipped_cell);
}

INSTANTIATE_TEST_SUITE_P(BitDepth, DeepStrike, ::testing::ValuesIn(depth_cases()), depth_case_name);

// A depth the format does not define is read one bit per pixel.
TEST(BitDepth, UndefinedDepthsAreOneBit)
{
    const Glyph& one_bit = ten_by_three;
    for (int bitDepth : {0, 3, 16, 32, 255})
        for (int imageFormat : {1, 2})
            EXPECT_EQ(cell_of(deep_font({bitDepth, 1, imageFormat}, one_bit, bitDepth), 1), ten_by_three_cell)
                << "bitDepth " << bitDepth << ", imageFormat " << imageFormat;
}

// A deep bitmap is w * depth bits a row: one a byte short fails as any glyph does.
TEST(BitDepth, BitmapMustHoldEveryDeepRow)
{
    for (int depth : {2, 4, 8}) {
        Bytes font = deep_font({depth, 1, 2}, deep_glyph(depth), depth);
        const std::size_t bitmap_bytes = (10 * depth * 3 + 7) / 8;
        // The glyph is the last image of EBDT, which is the font's last table.
        const std::size_t end = table_offset(font, 2) + 4 + 5 + bitmap_bytes;
        font.resize(end);
        EXPECT_EQ(cell_of(font, 1), ten_by_three_cell) << "depth " << depth;
        font.resize(end - 1);
        EXPECT_EQ(failure_of([&] { written_cell(font, 1); }), "glyph bitmap lies outside the file.")
            << "depth " << depth;
    }
}

}  // namespace
