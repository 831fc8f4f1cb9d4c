/*
 * Builds a font with one strike in memory, runs the tool on it in a scratch directory and checks
 * its messages, exit status and J file.
 */
#include <gtest/gtest.h>

#include "font_builder.h"
#include "support/run_tool.h"

TEST(EndToEnd, OneStrikeFont)
{
    Bytes ebdt = new_ebdt();
    Glyph a{{"###", "#.#", "###"}, 1, 3, 5};
    StrikeFields strike{16, 12, -3, {make_subtable(1, 2, {{5, a}}, ebdt)}};
    Bytes font = bitmap_font({strike}, ebdt, unicode_cmap({{0x3042, 5}}));
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", font);
    ToolRun run = run_ttf2kelmu({"f.ttf"}, dir.path());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "  Microsoft TrueType/OpenType\nWriting sbit16x15A.bin\nWriting sbit16x15J.bin\n");
    EXPECT_EQ(run.status, 0);
    auto j = read_file_bytes(dir.path() / "sbit16x15J.bin");
    // 8836 cells of 32 bytes.
    ASSERT_EQ(j.size(), 282752u);
    // U+3042 is cell 283, at byte 9056.
    EXPECT_EQ(j[283 * 32], 5);
}
