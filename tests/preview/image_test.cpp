/*
 * Builds font files in memory, has the tool draw them as PNGs and checks the decoded pixels. Each
 * test goes through render, which writes the file, runs the tool beside it and reads the picture
 * back. Tests then find pixels with image_x and image_y, whose layout arithmetic is the tests'
 * own. One set of tests checks colours and grid lines at two scales, another the image size, and
 * the last the placement of J cells.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colours.h"
#include "kelmu_builder.h"
#include "png_reader.h"
#include "scratch_dir.h"
#include "tool_runner.h"

namespace {

std::vector<std::uint8_t> sample_a_file()
{
    // Starts zeroed, so each cell not filled below has advance 0 and no set pixels, and must come
    // out white.
    std::vector<std::uint8_t> file(a_file_size);
    // 0x0100 and 0x0080 sit on either side of the byte boundary, so a byte
    // swap moves them to columns 15 and 0.
    put_cell(file, a_cell_of('A'), 5, {{0, 0x8000}, {3, 0x0100}, {4, 0x0080}, {14, 0x0001}});
    // 0xA1 is cell 96 and 0xDF is cell 158, the last of the 5088 / 32 = 159 cells.
    put_cell(file, a_cell_of(0xA1), 16, {{7, 0xFFFF}});
    put_cell(file, a_cell_of(0xDF), 20, {{0, 0x8000}});
    return file;
}

// Top-left image pixel of a cell's pixel, with the grid's layout written out
// from the format rather than taken from the program.
int image_x(int sheet_column, int pixel_column, int scale)
{
    // The leading 1 skips the outer grid line, and the 1 in the pitch is the line after each cell.
    // At scale 3, sheet column 1, pixel column 2 gives 1 + 49 + 6 = 56.
    return 1 + sheet_column * (16 * scale + 1) + pixel_column * scale;
}

int image_y(int sheet_row, int pixel_row, int scale)
{
    return 1 + sheet_row * (15 * scale + 1) + pixel_row * scale;
}

// Uses EXPECT because ASSERT needs a void function. After a failed run it still returns whatever
// read_png gives, so callers check that the width is not 0 before asking for pixels.
RgbImage render(const std::filesystem::path& dir, const std::vector<std::uint8_t>& file,
                const std::vector<std::string>& options)
{
    write_file(dir / "font.bin", file);
    std::vector<std::string> args = options;
    // The name is relative because the tool runs inside dir, and font.png is derived from it.
    args.push_back("font.bin");
    const ToolRun run = run_kelmu2png(dir, args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Writing font.png\n");
    EXPECT_EQ(run.err, "");
    return read_png(dir / "font.png");
}

// Column and row count unscaled pixels within the cell of code; the test turns them into image
// positions.
struct PixelCase {
    const char* what;
    int code;
    int column;
    int row;
    std::uint32_t colour;
};

// A set pixel is ink even past the advance: 'A' has advance 5, yet its column 7 is ink. Clear
// pixels are tint inside the advance and white beyond it.
const PixelCase a_pixels[] = {
    {"bit 15 is the leftmost column", 'A', 0, 0, ink},
    {"a clear pixel inside the advance", 'A', 1, 0, tint},
    {"the last column inside the advance", 'A', 4, 0, tint},
    {"the first column past the advance", 'A', 5, 0, white},
    {"0x0100 is column 7", 'A', 7, 3, ink},
    {"0x0100 is not column 15", 'A', 15, 3, white},
    {"0x0080 is column 8", 'A', 8, 4, ink},
    {"0x0080 is not column 0", 'A', 0, 4, tint},
    {"bit 0 of the bottom row is column 15", 'A', 15, 14, ink},
    {"a clear pixel of the bottom row", 'A', 0, 14, tint},
    {"the cell before is blank", '@', 0, 0, white},
    {"the cell after is blank", 'B', 0, 0, white},
    {"0xA1 comes right after 0x7F", 0xA1, 0, 7, ink},
    {"a full row reaches column 15", 0xA1, 15, 7, ink},
    {"advance 16 tints column 15", 0xA1, 15, 6, tint},
    {"the last cell, 0xDF", 0xDF, 0, 0, ink},
    {"an advance past 16 tints only the 16 columns", 0xDF, 15, 0, tint},
    {"advance 0 tints nothing", ' ', 0, 0, white},
};

class ScaledImageTest : public ScratchTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScaledImageTest, CellPixelsLandWhereTheirCodeAndBitSay)
{
    const int scale = GetParam();
    const RgbImage image = render(dir, sample_a_file(), {"--scale", std::to_string(scale)});
    // Stops here on an unreadable image, since colour_at would throw on an empty pixel array.
    ASSERT_GT(image.width, 0);
    for (const PixelCase& c : a_pixels) {
        SCOPED_TRACE(c.what);
        const int cell = a_cell_of(c.code);
        const int x = image_x(cell % 16, c.column, scale);
        const int y = image_y(cell / 16, c.row, scale);
        // Checks the whole scale x scale block, so a pixel drawn too small or shifted by one is
        // caught.
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx)
                EXPECT_EQ(colour_at(image, x + dx, y + dy), c.colour) << "at " << x + dx << "," << y + dy;
    }
}

TEST_P(ScaledImageTest, GridLinesAreOnePixelAtEveryScale)
{
    const int scale = GetParam();
    const RgbImage image = render(dir, sample_a_file(), {"--scale", std::to_string(scale)});
    ASSERT_GT(image.width, 0);
    // At scale 3 the pitches are 49 and 46. The vertical lines tested are then 0, 49, 735 and 784,
    // the last being the rightmost column of a 785-pixel image.
    const int pitch_x = 16 * scale + 1;
    const int pitch_y = 15 * scale + 1;
    for (const int x : {0, pitch_x, 15 * pitch_x, 16 * pitch_x}) {
        SCOPED_TRACE("vertical line at " + std::to_string(x));
        // ASSERT ends the test at the first wrong pixel instead of reporting a whole line of them.
        for (int y = 0; y < image.height; ++y) ASSERT_EQ(colour_at(image, x, y), grey) << y;
    }
    for (const int y : {0, pitch_y, 9 * pitch_y, 10 * pitch_y}) {
        SCOPED_TRACE("horizontal line at " + std::to_string(y));
        for (int x = 0; x < image.width; ++x) ASSERT_EQ(colour_at(image, x, y), grey) << x;
    }
    // Cell ' ' is blank with advance 0, so everything beside its lines is white.
    for (const auto& [x, y] : {std::pair{1, 1}, {pitch_x - 1, 1}, {1, pitch_y - 1}})
        EXPECT_EQ(colour_at(image, x, y), white) << x << "," << y;
}

TEST_P(ScaledImageTest, TheSlotAfterTheLastCellIsGrey)
{
    const int scale = GetParam();
    const RgbImage image = render(dir, sample_a_file(), {"--scale", std::to_string(scale)});
    ASSERT_GT(image.width, 0);
    // Cells 0 to 158 leave slot 159 over, which is row 9, column 15. Two opposite corners and the
    // middle stand for the whole slot.
    for (const auto& [column, row] : {std::pair{0, 0}, {15, 14}, {8, 7}})
        EXPECT_EQ(colour_at(image, image_x(15, column, scale), image_y(9, row, scale)), grey);
}

// At scale 1 a forgotten multiplication by the scale goes unnoticed; scale 3 shows it.
INSTANTIATE_TEST_SUITE_P(Scales, ScaledImageTest, ::testing::Values(1, 3));

struct SizeCase {
    const char* what;
    std::size_t file_size;
    std::vector<std::string> options;
    int width;
    int height;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.what; }

class ImageSizeTest : public ScratchTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ImageSizeTest, FollowsTheGridAndScale)
{
    const SizeCase& c = GetParam();
    // A zeroed file is enough, as only the file's size and the options decide the dimensions.
    const RgbImage image = render(dir, std::vector<std::uint8_t>(c.file_size), c.options);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
}

// Each factor is a cell's pitch: at scale 2 a cell is 16 * 2 + 1 = 33 wide and 15 * 2 + 1 = 31
// high, giving 529 x 311. The names become test names, so they keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, ImageSizeTest,
    ::testing::Values(
        SizeCase{"a_default_scale_2", a_file_size, {}, 16 * 33 + 1, 10 * 31 + 1},
        SizeCase{"a_scale_1", a_file_size, {"--scale", "1"}, 16 * 17 + 1, 10 * 16 + 1},
        SizeCase{"a_scale_3", a_file_size, {"--scale", "3"}, 16 * 49 + 1, 10 * 46 + 1},
        SizeCase{"j_scale_1", j_file_size, {"--scale", "1"}, 94 * 17 + 1, 94 * 16 + 1},
        SizeCase{"j_scale_3", j_file_size, {"--scale", "3"}, 94 * 49 + 1, 94 * 46 + 1}),
    [](const auto& info) { return std::string(info.param.what); });

using JImageTest = ScratchTest;

TEST_F(JImageTest, RowIsJ1AndColumnIsJ2)
{
    struct Mark {
        int j1;
        int j2;
        std::uint32_t colour;
    };
    // The ink at 0x30, 0x21 would land in row 0 if the axes were swapped. The white entries are
    // neighbours that must stay empty.
    const Mark marks[] = {
        {0x21, 0x21, ink}, {0x21, 0x7E, ink}, {0x30, 0x21, ink}, {0x7E, 0x7E, ink},
        {0x21, 0x22, white}, {0x22, 0x21, white}, {0x30, 0x22, white},
    };
    std::vector<std::uint8_t> file(j_file_size);
    // Advance 0 keeps the clear pixels white rather than tint, so one colour tells a blank cell.
    for (const Mark& m : marks)
        if (m.colour == ink) put_cell(file, j_cell_of(m.j1, m.j2), 0, {{0, 0x8000}});
    const RgbImage image = render(dir, file, {"--scale", "1"});
    ASSERT_GT(image.width, 0);
    // For j1 0x30 the sheet row is 15, so y is 1 + 15 * 16 = 241.
    for (const Mark& m : marks)
        EXPECT_EQ(colour_at(image, image_x(m.j2 - 0x21, 0, 1), image_y(m.j1 - 0x21, 0, 1)), m.colour)
            << std::hex << m.j1 << " " << m.j2;
}

}  // namespace
