#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cells/cell_file.h"
#include "cells/code_order.h"
#include "cells/file_name.h"
#include "pipeline/compose_ahead.h"
#include "sfnt/glyph_image.h"
#include "font_builder.h"
#include "support/cell_picture.h"
#include "support/run_tool.h"

namespace {

// A one-pixel glyph whose advance tells the glyphs apart. In the strike of
// maxBeforeBL 12 and minAfterBL -3 its pixel lands on row 11, column 0.
Glyph dot(int advance) { return Glyph{{"#"}, 0, 1, advance}; }

Picture dot_cell(int advance)
{
    Picture p{"advance " + std::to_string(advance) + ", high byte 0"};
    for (int y = 0; y < 15; ++y) p.push_back(y == 11 ? "#..............." : "................");
    return p;
}

Picture blank_cell() { return Picture{"advance 16, high byte 0", "................", "................",
                                      "................", "................", "................",
                                      "................", "................", "................",
                                      "................", "................", "................",
                                      "................", "................", "................",
                                      "................"}; }

// Glyph k (1 to 13) is dot(k); the cmap gives each a character.
const std::vector<std::pair<std::uint16_t, std::uint16_t>> code_map = {
    {0x0020, 1},   // A cell 0
    {0x007F, 2},   // A cell 95
    {0xFF61, 3},   // A cell 96, byte 0xA1
    {0xFF9F, 4},   // A cell 158, byte 0xDF
    {0x005C, 5},   // A cell 60: byte 0x5C stays a backslash
    {0x3042, 6},   // J (0x24, 0x22), Shift_JIS 0x82 0xA0
    {0xFF5E, 7},   // J (0x21, 0x41), Shift_JIS 0x81 0x60
    {0x30FB, 8},   // J (0x21, 0x26), Shift_JIS 0x81 0x45
    {0x0000, 9},   // no code of either file
    {0x3000, 10},  // J (0x21, 0x21), Shift_JIS 0x81 0x40
    {0x25C6, 11},  // J (0x22, 0x21), Shift_JIS 0x81 0x9F
    {0x00F7, 12},  // J (0x21, 0x60), Shift_JIS 0x81 0x80
    {0x6F3E, 13},  // J (0x5F, 0x21), Shift_JIS 0xE0 0x40
};

Bytes coded_font(const std::optional<Bytes>& name = std::nullopt)
{
    Bytes ebdt = new_ebdt();
    std::vector<GlyphEntry> glyphs;
    for (int k = 1; k <= 13; ++k) glyphs.push_back({static_cast<std::uint16_t>(k), dot(k)});
    const IndexSubtable s = make_subtable(1, 2, glyphs, ebdt);
    return bitmap_font({{16, 12, -3, {s}}}, ebdt, unicode_cmap(code_map), name);
}

int jis_cell(int j1, int j2) { return (j1 - 0x21) * 94 + (j2 - 0x21); }

void expect_file(const Bytes& file, std::size_t count, const std::map<int, int>& glyph_cells)
{
    ASSERT_EQ(file.size(), 32 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto it = glyph_cells.find(static_cast<int>(i));
        EXPECT_EQ(picture_of(file.data() + 32 * i), it == glyph_cells.end() ? blank_cell() : dot_cell(it->second))
            << "cell " << i;
    }
}

struct ShiftJisCase {
    int j1, j2;
    int lead, trail;
};

TEST(CellFile, JisToShiftJis)
{
    const ShiftJisCase cases[] = {
        {0x21, 0x21, 0x81, 0x40}, {0x22, 0x21, 0x81, 0x9F}, {0x21, 0x60, 0x81, 0x80}, {0x21, 0x5F, 0x81, 0x7E},
        {0x5F, 0x21, 0xE0, 0x40}, {0x5E, 0x7E, 0x9F, 0xFC}, {0x7E, 0x7E, 0xEF, 0xFC}, {0x24, 0x22, 0x82, 0xA0},
        {0x29, 0x21, 0x85, 0x40},
    };
    for (const auto& c : cases) {
        const ShiftJis sj = jis_to_shift_jis(c.j1, c.j2);
        EXPECT_EQ(sj.lead, c.lead) << std::hex << c.j1 << " " << c.j2;
        EXPECT_EQ(sj.trail, c.trail) << std::hex << c.j1 << " " << c.j2;
    }
}

TEST(CellFilesEndToEnd, CodesReachTheirGlyphsInFileOrder)
{
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", coded_font());
    const ToolRun run = run_ttf2kelmu({"f.ttf"}, dir.path());
    EXPECT_EQ(run.out, "  Microsoft TrueType/OpenType\nWriting sbit16x15A.bin\nWriting sbit16x15J.bin\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(list_files(dir.path()), (std::vector<std::string>{"f.ttf", "sbit16x15A.bin", "sbit16x15J.bin"}));
    expect_file(read_file_bytes(dir.path() / "sbit16x15A.bin"), 159,
                {{0, 1}, {60, 5}, {95, 2}, {96, 3}, {158, 4}});
    // (0x29, 0x21) and (0x7E, 0x7E) are unassigned in code page 932: blank,
    // though the cmap maps U+30FB and U+0000.
    expect_file(read_file_bytes(dir.path() / "sbit16x15J.bin"), 8836,
                {{jis_cell(0x24, 0x22), 6}, {jis_cell(0x21, 0x41), 7}, {jis_cell(0x21, 0x26), 8},
                 {jis_cell(0x21, 0x21), 10}, {jis_cell(0x22, 0x21), 11}, {jis_cell(0x21, 0x60), 12},
                 {jis_cell(0x5F, 0x21), 13}});
    EXPECT_EQ(jis_cell(0x24, 0x22), 283);
}

TEST(CellFilesEndToEnd, NamedAfterTheFont)
{
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", coded_font(name_table({{3, 1, 0x409, 6, utf16be("Sample")}})));
    const ToolRun run = run_ttf2kelmu({"f.ttf"}, dir.path());
    EXPECT_EQ(run.out, "  Microsoft TrueType/OpenType\nWriting Sample16x15A.bin\nWriting Sample16x15J.bin\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(list_files(dir.path()), (std::vector<std::string>{"Sample16x15A.bin", "Sample16x15J.bin", "f.ttf"}));
}

// The prefix is cut so that the whole name fits in 255 bytes.
TEST(CellFilesEndToEnd, LongestPrefixIsCut)
{
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", coded_font(name_table({{1, 0, 0, 6, ascii(std::string(999, 'a'))}})));
    const ToolRun run = run_ttf2kelmu({"f.ttf"}, dir.path());
    const std::string a = std::string(245, 'a') + "16x15A.bin";
    const std::string j = std::string(245, 'a') + "16x15J.bin";
    ASSERT_EQ(a.size(), 255u);
    EXPECT_EQ(run.out, "  Microsoft TrueType/OpenType\nWriting " + a + "\nWriting " + j + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(list_files(dir.path()), (std::vector<std::string>{a, j, "f.ttf"}));
}

struct WriteFailureCase {
    const char* name;
    const char* blocked;  // the output name made unwritable
    bool to_dev_full;     // a link to /dev/full, else a directory
    std::string out;      // after the kind line
    std::string err;
};

// The A file (5088 bytes) fits the stream's 64 KiB buffer, so /dev/full
// refuses it only at fclose; the J file overflows the buffer at fwrite.
const WriteFailureCase write_failure_cases[] = {
    {"a_name_is_a_directory", "sbit16x15A.bin", false, "", "  Error: fopen: sbit16x15A.bin: Is a directory\n"},
    {"j_name_is_a_directory", "sbit16x15J.bin", false, "Writing sbit16x15A.bin\n",
     "  Error: fopen: sbit16x15J.bin: Is a directory\n"},
    {"a_file_on_a_full_device", "sbit16x15A.bin", true, "Writing sbit16x15A.bin\n",
     "  Error: fclose: sbit16x15A.bin: No space left on device (0 of 5088 bytes written)\n"},
    {"j_file_on_a_full_device", "sbit16x15J.bin", true, "Writing sbit16x15A.bin\nWriting sbit16x15J.bin\n",
     "  Error: fwrite: sbit16x15J.bin: No space left on device (0 of 282752 bytes written)\n"},
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.name; }

class WriteFailureEndToEnd : public ::testing::TestWithParam<WriteFailureCase> {};

TEST_P(WriteFailureEndToEnd, EndsWithTheCallThatFailed)
{
    const WriteFailureCase& c = GetParam();
    if (c.to_dev_full && access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full here";
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", coded_font());
    if (c.to_dev_full)
        std::filesystem::create_symlink("/dev/full", dir.path() / c.blocked);
    else
        std::filesystem::create_directory(dir.path() / c.blocked);
    const ToolRun run = run_ttf2kelmu({"f.ttf"}, dir.path());
    EXPECT_EQ(run.out, "  Microsoft TrueType/OpenType\n" + c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 1);
    // A file that was written before stays complete.
    if (std::string(c.blocked) == "sbit16x15J.bin") {
        EXPECT_EQ(std::filesystem::file_size(dir.path() / "sbit16x15A.bin"), 5088u);
    }
}

INSTANTIATE_TEST_SUITE_P(CellFile, WriteFailureEndToEnd, ::testing::ValuesIn(write_failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
