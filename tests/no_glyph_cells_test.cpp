// The cells of codes without a glyph, as a memory sink keeps them for the
// page: told apart from glyphs drawn without ink at the widthMax, whose
// bytes are the same, on any number of threads and in a pair's A file; the
// mark that tells them never reaches a file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cell_layout.h"
#include "driver/ank_font.h"
#include "driver/font_image_file.h"
#include "driver/run.h"
#include "support/font_image_of.h"
#include "support/run_tool.h"
#include "x11_builder.h"

namespace {

const std::vector<std::string> no_ink(12, "........");
const std::vector<std::string> ink = {"........", "...##...", "..#..#..", ".#....#.", ".######.", ".#....#.",
                                      ".#....#.", "........", "........", "........", "........", "........"};

// 8 wide everywhere, 12 rows: the space and U+3000 are glyphs without ink
// at the widthMax; "A" and U+3042 have ink; every other code has no glyph.
Bytes spaces_font()
{
    return bytes_of(bdf_text(test_font("Spaces", "ISO10646", "1", 10, 2,
                                       {{0x20, 8, 0, -2, no_ink}, {0x41, 8, 0, -2, ink},
                                        {0x3000, 8, 0, -2, no_ink}, {0x3042, 8, 0, -2, ink}})));
}

std::vector<std::uint16_t> all_but(int count, std::vector<int> with_glyph)
{
    std::vector<std::uint16_t> cells;
    for (int c = 0; c < count; ++c)
        if (std::find(with_glyph.begin(), with_glyph.end(), c) == with_glyph.end()) cells.push_back(std::uint16_t(c));
    return cells;
}

void expect_no_mark_in_bytes(const MemoryFile& file)
{
    for (std::size_t at = 0; at < file.bytes.size(); at += cell_size)
        ASSERT_EQ(file.bytes[at + 1], 0) << file.name << ", cell " << at / cell_size;
}

}  // namespace

TEST(NoGlyphCells, NamedApartFromGlyphsWithoutInk)
{
    for (const unsigned workers : {1u, 4u}) {
        std::vector<MemoryFile> files;
        convert_font(font_image(spaces_font()), CellSink{{}, &files, false}, workers);
        ASSERT_EQ(files.size(), 2u);
        // A cell 0 is the space, 0x21 "A"; J cell 0 is U+3000 (JIS 0x2121), 283 U+3042 (0x2422).
        EXPECT_EQ(files[0].no_glyph_cells, all_but(a_file_cells, {0, 0x21})) << workers << " workers";
        EXPECT_EQ(files[1].no_glyph_cells, all_but(j_file_cells, {0, 283})) << workers << " workers";
        for (const MemoryFile& file : files) expect_no_mark_in_bytes(file);
        // The space's cell and a code's without a glyph hold the same bytes.
        EXPECT_TRUE(std::equal(files[0].bytes.begin(), files[0].bytes.begin() + cell_size,
                               files[0].bytes.begin() + cell_size));
    }
}

// The sample font's four strikes, composed ahead on other threads: the same
// cells named as on one, each the blank cell.
TEST(NoGlyphCells, TheSameOnAnyNumberOfThreads)
{
    const std::string sample = (source_dir() / "examples/sample.ttf").string();
    std::vector<MemoryFile> alone, ahead;
    convert_font(load_font_image(sample.c_str()), CellSink{{}, &alone, false}, 1);
    convert_font(load_font_image(sample.c_str()), CellSink{{}, &ahead, false}, 4);
    ASSERT_EQ(alone.size(), 8u);
    ASSERT_EQ(ahead.size(), alone.size());
    for (std::size_t f = 0; f < alone.size(); ++f) {
        EXPECT_EQ(ahead[f].no_glyph_cells, alone[f].no_glyph_cells) << alone[f].name;
        EXPECT_FALSE(alone[f].no_glyph_cells.empty()) << alone[f].name;
        expect_no_mark_in_bytes(ahead[f]);
        for (const std::uint16_t cell : alone[f].no_glyph_cells) {
            const std::uint8_t* bytes = alone[f].bytes.data() + std::size_t(cell) * cell_size;
            ASSERT_TRUE(std::all_of(bytes + 1, bytes + cell_size, [](std::uint8_t b) { return b == 0; }))
                << alone[f].name << ", cell " << cell << " is not blank";
        }
    }
}

TEST(NoGlyphCells, APairsAFileNamesTheSecondFontsCodes)
{
    // The -a font's space is its one glyph; the first font's A cells are
    // never seen.
    const Bytes ank_bytes = bytes_of(bdf_text(test_font("Half", "ISO10646", "1", 10, 2, {{0x20, 8, 0, -2, no_ink}})));
    const AnkFont ank = read_ank_font(font_image(ank_bytes), "half.bdf");
    std::vector<MemoryFile> files;
    convert_font(font_image(spaces_font()), CellSink{{}, &files, false}, 1, {}, &ank);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].no_glyph_cells, all_but(a_file_cells, {0}));
    EXPECT_EQ(files[1].no_glyph_cells, all_but(j_file_cells, {0, 283}));
    for (const MemoryFile& file : files) expect_no_mark_in_bytes(file);
}

TEST(NoGlyphCells, NotKeptWhereOnlyCounted)
{
    std::vector<MemoryFile> files;
    convert_font(font_image(spaces_font()), CellSink{{}, &files, true}, 1);
    ASSERT_EQ(files.size(), 2u);
    for (const MemoryFile& file : files) EXPECT_TRUE(file.no_glyph_cells.empty()) << file.name;
}
