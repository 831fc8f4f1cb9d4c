#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_builder.h"
#include "support/cell_picture.h"
#include "support/code_cell.h"
#include "support/exclamation.h"
#include "support/fail_throws.h"
#include "support/run_tool.h"

namespace {

// Components: glyph 10 a 2 x 2 square in image format 2, glyph 11 "#.#" in
// image format 5 (metrics from its index format 2 subtable), glyph 12 a
// composite of glyph 10 four columns on, glyph 13 an empty image, glyph 14
// listed with no image, glyph 15 in image format 3, which is refused. Their
// own bearings and advances are never used.
const Glyph square{{"##", "##"}, 5, 9, 7};
const Glyph dots{{"#.#"}, 6, 2, 4};

Glyph composite(std::vector<Component> components, int width = 8, int height = 6, int bearingX = 1,
                int bearingY = 9, int advance = 9)
{
    Glyph g{std::vector<std::string>(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.')),
            bearingX, bearingY, advance};
    g.components = std::move(components);
    return g;
}

// A strike of H 15 (maxBeforeBL 12, minAfterBL -3) with the components above
// and, from glyph 20 on, the composites given in the image format given.
Bytes composite_font(int imageFormat, const std::vector<Glyph>& composites, int composite_indexFormat = 1)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable simple = make_subtable(1, 2, {{10, square}}, ebdt);
    const IndexSubtable format5 = make_subtable(2, 5, {{11, dots}}, ebdt);
    const IndexSubtable nested = make_subtable(1, 8, {{12, composite({{10, 4, 0}})}}, ebdt);
    Glyph empty{{}, 0, 0, 3};
    empty.width_if_empty = 4;
    const IndexSubtable blank = make_subtable(1, 2, {{13, empty}, {14, std::nullopt}}, ebdt);
    const IndexSubtable refused = make_subtable(1, 3, {{15, square}}, ebdt);
    std::vector<GlyphEntry> entries;
    for (std::size_t i = 0; i < composites.size(); ++i)
        entries.push_back({static_cast<std::uint16_t>(20 + i), composites[i]});
    const IndexSubtable top = make_subtable(composite_indexFormat, imageFormat, entries, ebdt);
    return bitmap_font({{9, 12, -3, {simple, format5, nested, blank, refused, top}}}, ebdt,
                       unicode_cmap({{'!', 10}, {'A', 20}}));
}

// The box is 8 x 6 with bearingX 1 and bottom 9 - 6 = 3, so its top row is
// cell row 15 - 6 - (3 + 3) = 3 and its left column 1.
const Glyph three_parts = composite({{10, 0, 0}, {11, 3, 2}, {12, 1, 4}});
const Picture three_parts_cell = cell_picture(9, {
    "................",
    "................",
    "................",
    ".##.............",
    ".##.............",
    "....#.#.........",
    "................",
    "......##........",
    "......##........",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
});

TEST(Composite, DrawsEachComponentAtItsOffsetInTheBox)
{
    for (int imageFormat : {8, 9})
        for (int indexFormat : {1, 3, 4})
            EXPECT_EQ(cell_of(composite_font(imageFormat, {three_parts}, indexFormat), 20), three_parts_cell)
                << "imageFormat " << imageFormat << ", indexFormat " << indexFormat;
}

struct DrawCase {
    const char* name;
    Glyph glyph;
    Picture cell;
};

const DrawCase draw_cases[] = {
    // Outside the box, above and right of it: only the cell clips.
    {"clipped_by_the_cell_only", composite({{10, 14, -4}, {11, -2, 11}}), cell_picture(9, {
         "...............#",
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
         "................",
         "................",
         "................",
         ".#..............",
     })},
    // Overlapping components add their pixels up: the clear middle of "#.#"
    // leaves the square's pixel under it set.
    {"overlap_is_or", composite({{10, 0, 0}, {10, 1, 1}, {11, 0, 1}}), cell_picture(9, {
         "................",
         "................",
         "................",
         ".##.............",
         ".###............",
         "..##............",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
     })},
    // No covering subtable, no image, an empty image: nothing drawn.
    {"components_that_draw_nothing", composite({{99, 0, 0}, {14, 0, 0}, {13, 0, 0}, {11, 0, 5}}, 8, 6, 1, 9, 5),
     cell_picture(5, {
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         ".#.#............",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
     })},
    // No components: the composite's advance and blank rows.
    {"no_components", composite({}, 8, 6, 1, 9, 6), cell_picture(6, std::vector<std::string>(15, blank_row))},
    // A composite of composites: offsets add up, and the inner box is unused.
    {"nested_offsets_add_up", composite({{21, 2, 1}}), cell_picture(9, {
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         "................",
         ".......##.......",
         ".......##.......",
         "................",
         "................",
         "................",
         "................",
         "................",
     })},
};

class CompositeDraw : public ::testing::TestWithParam<DrawCase> {};

TEST_P(CompositeDraw, GivesTheCell)
{
    // Glyph 21, for the nested case, is the nested composite of glyph 12 at (0, 4).
    const Bytes font = composite_font(8, {GetParam().glyph, composite({{12, 0, 4}}, 2, 2, 9, 0, 0)});
    EXPECT_EQ(cell_of(font, 20), GetParam().cell);
}

INSTANTIATE_TEST_SUITE_P(Composite, CompositeDraw, ::testing::ValuesIn(draw_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A chain of composites from glyph 20 on, each holding the next; the last
// holds glyph 10.
std::vector<Glyph> chain(int composites)
{
    std::vector<Glyph> glyphs;
    for (int i = 0; i < composites; ++i)
        glyphs.push_back(composite({{static_cast<std::uint16_t>(i + 1 < composites ? 21 + i : 10), 0, 0}}));
    return glyphs;
}

struct RefusedCase {
    const char* name;
    std::vector<Glyph> composites;
    const char* message;
};

const RefusedCase refused_cases[] = {
    {"contains_itself", {composite({{10, 0, 0}, {20, 0, 0}})}, "Composite glyph 20 contains itself."},
    {"cycle_of_two", {composite({{21, 0, 0}}), composite({{20, 0, 0}})}, "Composite glyph 20 contains itself."},
    {"seventeen_levels", chain(17), "Composite glyph 20 nests deeper than 16 levels."},
    {"4097_components", {composite(std::vector<Component>(4097, {10, 0, 0}))},
     "Composite glyph 20 draws more than 4096 components."},
    {"4097_through_nesting", {composite(std::vector<Component>(2049, {21, 0, 0})), composite({{13, 0, 0}})},
     "Composite glyph 20 draws more than 4096 components."},
    {"refused_component_format", {composite({{10, 0, 0}, {15, 0, 0}})}, "imageFormat 3 is not supported."},
};

class CompositeRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(CompositeRefused, EndsTheRun)
{
    const Bytes font = composite_font(8, GetParam().composites);
    EXPECT_EQ(failure_of([&] { written_cell(font, 20); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Composite, CompositeRefused, ::testing::ValuesIn(refused_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The limits themselves are allowed.
TEST(Composite, SixteenLevelsAnd4096ComponentsAreDrawn)
{
    const Picture square_at_box = cell_picture(9, {
        "................", "................", "................", ".##.............", ".##.............",
        "................", "................", "................", "................", "................",
        "................", "................", "................", "................", "................",
    });
    EXPECT_EQ(cell_of(composite_font(8, chain(16)), 20), square_at_box);
    EXPECT_EQ(cell_of(composite_font(8, {composite(std::vector<Component>(4096, {10, 0, 0}))}), 20), square_at_box);
}

// Glyphs 20 to 30 share one composite image (index format 2, imageSize 0),
// as a font may give many codes one glyph's picture.
Bytes shared_composite_font(const Glyph& shared)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable simple = make_subtable(1, 2, {{10, square}}, ebdt);
    const IndexSubtable format5 = make_subtable(2, 5, {{11, dots}}, ebdt);
    const IndexSubtable nested = make_subtable(1, 8, {{12, composite({{10, 4, 0}})}}, ebdt);
    IndexSubtable top{20, 30, 2, 8, static_cast<std::uint32_t>(ebdt.size()), {}};
    put_u32(top.data, 0);                       // imageSize
    put_bytes(top.data, big_metrics(shared));   // bigMetrics
    put_bytes(ebdt, glyph_image(8, shared));
    pad_to_4(ebdt);
    return bitmap_font({{9, 12, -3, {simple, format5, nested, top}}}, ebdt, unicode_cmap({{'A', 20}}));
}

// Every glyph of a shared composite image gets its cell, and a cycle through
// any of them fails for each.
TEST(Composite, GlyphsSharingACompositeImage)
{
    const Bytes font = shared_composite_font(three_parts);
    const FontImage image = font_image(font);
    Strike strike{};
    ASSERT_TRUE(load_strike(image, table_offset(font, 1), 0, strike));
    for (GlyphId g : {20, 25, 30, 20}) {
        Cell cell{};
        compose_code_cell(cell, image, strike, table_offset(font, 2), g);
        EXPECT_EQ(picture_of(cell.bytes), three_parts_cell) << "glyph " << g;
    }
    const Bytes cyclic = shared_composite_font(composite({{10, 0, 0}, {25, 0, 0}}));
    const FontImage cyclic_image = font_image(cyclic);
    Strike cyclic_strike{};
    ASSERT_TRUE(load_strike(cyclic_image, table_offset(cyclic, 1), 0, cyclic_strike));
    for (GlyphId g : {20, 25, 20}) {
        Cell cell{};
        EXPECT_EQ(failure_of([&] { compose_code_cell(cell, cyclic_image, cyclic_strike, table_offset(cyclic, 2), g); }),
                  "Composite glyph 25 contains itself.")
            << "glyph " << g;
    }
}

// The composite is the last image of EBDT, the font's last table, and ends
// with its one component: a file cut inside it fails on the field cut.
TEST(Composite, ReadsNothingOutsideTheFile)
{
    const Bytes whole = composite_font(8, {composite({{10, 0, 0}})});
    EXPECT_EQ(cell_of(whole, 20).at(4), ".##.............");
    const std::pair<std::size_t, const char*> cuts[] = {
        {1, "yOffset"}, {2, "xOffset"}, {3, "glyphCode"}, {4, "glyphCode"}, {5, "numComponents"}, {7, "numComponents"},
        {9, "smallGlyphMetrics"}};
    for (const auto& [cut, field] : cuts) {
        Bytes font = whole;
        font.resize(font.size() - cut);
        EXPECT_EQ(failure_of([&] { written_cell(font, 20); }), std::string(field) + " lies outside the file.")
            << "cut " << cut;
    }
}

// A refused composite leaves the complete cells before its own.
TEST(CompositeEndToEnd, FailureKeepsTheCellsBefore)
{
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", composite_font(8, {composite({{20, 0, 0}})}));
    const ToolRun run = run_ttf2kelmu({"f.ttf"}, dir.path());
    EXPECT_EQ(run.out, "  Microsoft TrueType/OpenType\nWriting sbit09x15A.bin\n");
    EXPECT_EQ(run.err, "  Error: Composite glyph 20 contains itself.\n");
    EXPECT_EQ(run.status, 1);
    const Bytes a = read_file_bytes(dir.path() / "sbit09x15A.bin");
    ASSERT_EQ(a.size(), 33u * 32);  // 'A' is cell 33
    // '!' is the square as a glyph: bottom 9 - 2 = 7, so its top row is 15 - 2 - 10 = 3.
    EXPECT_EQ(picture_of(a.data() + 32), cell_picture(7, {
        "................", "................", "................", ".....##.........", ".....##.........",
        "................", "................", "................", "................", "................",
        "................", "................", "................", "................", "................",
    }));
}

}  // namespace
