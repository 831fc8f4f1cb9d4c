// The rows of freetype_diff_fuzzer's table of what may rightly differ, each
// shown on a font built here: FreeType's cell (built by the oracle) and the
// converter's differ as the row says, and the fuzz target's comparison puts
// the difference in that row and finds nothing outside the table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "built_collection.h"
#include "eblc_strikes.h"
#include "font_builder.h"
#include "freetype_cell.h"
#include "freetype_compare.h"
#include "support/cell_picture.h"
#include "support/code_cell.h"

namespace {

// A font of one strike (H 15: maxBeforeBL 12, minAfterBL -3, widthMax 9)
// that FreeType opens: cmap, EBLC, EBDT, then head, hhea, hmtx and maxp.
Bytes readable_font(const std::vector<StrikeFields>& strikes, const Bytes& ebdt, const Bytes& cmap,
                    unsigned num_glyphs = 64)
{
    std::vector<Table> tables = bitmap_font_tables(strikes, ebdt, cmap);
    for (Table& t : freetype_required_tables(num_glyphs)) tables.push_back(std::move(t));
    return build_sfnt(0x00010000, tables);
}

struct FreeTypeCell {
    Picture cell;
    CellSource source;
    std::string note;
};

// The oracle's cell of glyph g in strike 0 as FreeType loads it.
FreeTypeCell freetype_cell(const Bytes& font, unsigned g)
{
    FT_Library library = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    FreeTypeCell out{{}, CellSource::oracle_error, "FreeType does not open the font"};
    if (FT_New_Memory_Face(library, font.data(), FT_Long(font.size()), 0, &face) == 0) {
        if (face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0) {
            const Expected e = glyph_cell(face, g, read_eblc_strikes(font).at(0));
            out = {picture_of(e.cell.data()), e.source, e.note};
        } else {
            out.note = "FreeType selects no strike";
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return out;
}

// The fuzz target's comparison of the whole font; findings are kept.
struct Compared {
    Counts counts;
    std::vector<std::string> findings;
};

Compared compare(const Bytes& font)
{
    Compared c;
    compare_with_freetype(font.data(), font.size(), c.counts,
                          [&](const std::string& text) { c.findings.push_back(text); });
    return c;
}

std::string joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& t : texts) all += t;
    return all;
}

// Components for the composites: glyph 10 a 4 x 3 block in image format 2
// (bit-aligned), glyph 11 the same in image format 1 (byte-aligned).
const Glyph block{{"####", "#..#", "####"}, 0, 0, 5};

Glyph composite_box(std::vector<Component> components, int width = 12, int height = 11)
{
    Glyph g{std::vector<std::string>(std::size_t(height), std::string(std::size_t(width), '.')), 0, 11, 12};
    g.components = std::move(components);
    return g;
}

// U+3042 (JIS 0x2422) maps to glyph 20, the composite.
Bytes composite_font(int component_format, const Glyph& composite)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable parts = make_subtable(1, component_format, {{10, block}}, ebdt);
    const IndexSubtable top = make_subtable(1, 9, {{20, composite}}, ebdt);
    return readable_font({{12, 12, -3, {parts, top}}}, ebdt, unicode_cmap({{0x3042, 20}}));
}

// The components overlap inside the 12 x 11 box; where one block's clear
// middle lies under another's ink, the pixel is set: components are drawn
// into the composite at their offsets, and ink adds up.
TEST(FreeTypeRows, OverlappingComponentsAddUp)
{
    const Glyph overlap = composite_box({{10, 0, 0}, {10, 2, 1}, {10, 8, 1}, {10, 7, 2}});
    for (int format : {1, 2}) {
        const Bytes font = composite_font(format, overlap);
        const Picture converter = cell_of(font, 20);
        const FreeTypeCell freetype = freetype_cell(font, 20);
        SCOPED_TRACE("component image format " + std::to_string(format));
        EXPECT_EQ(converter, freetype.cell) << freetype.note;
    }
}

}  // namespace
namespace {
TEST(FreeTypeRowsExperiment, Sweep)
{
    int bad = 0, total = 0;
    unsigned seed = 1;
    for (int w = 1; w <= 12; ++w)
        for (int h = 1; h <= 5; ++h)
            for (int x = 0; x + w <= 12; ++x)
                for (int format : {2, 1}) {
                    Glyph g{{}, 0, 0, 5};
                    for (int r = 0; r < h; ++r) {
                        std::string row;
                        for (int c = 0; c < w; ++c) { seed = seed * 1103515245 + 12345; row += (seed >> 16) & 1 ? '#' : '.'; }
                        g.rows.push_back(row);
                    }
                    Bytes ebdt = new_ebdt();
                    const IndexSubtable parts = make_subtable(1, format, {{10, g}}, ebdt);
                    const IndexSubtable top = make_subtable(1, 9, {{20, composite_box({{10, std::int8_t(x), 1}})}}, ebdt);
                    const Bytes font = readable_font({{12, 12, -3, {parts, top}}}, ebdt, unicode_cmap({{0x3042, 20}}));
                    ++total;
                    if (cell_of(font, 20) != freetype_cell(font, 20).cell) {
                        if (bad++ < 6) {
                            std::printf("w %d h %d x %d format %d\n", w, h, x, format);
                            for (auto& r : g.rows) std::printf("  %s\n", r.c_str());
                            auto a = cell_of(font, 20), b = freetype_cell(font, 20).cell;
                            for (std::size_t i = 0; i < a.size(); ++i) std::printf("  %s  %s\n", a[i].c_str(), b[i].c_str());
                        }
                    }
                }
    std::printf("%d of %d differ\n", bad, total);
}
}
