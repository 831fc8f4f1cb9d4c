// Every form bdftopcf writes from one BDF font gives the BDF's own cells:
// each glyph padding, scan unit, bit order and byte order, with compressed
// metrics and, for a font whose advances pass a byte, without. Left out:
// byte orders that differ from the bit order with a scan unit wider than
// the padding, which bdftopcf writes with bytes missing, and -p8, for which
// it writes one-byte padding in the format over zero bitmaps. The builder's
// fonts test those forms.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/run_tool.h"
#include "x11_test_support.h"

namespace {

namespace fs = std::filesystem;

bool have_bdftopcf()
{
    ScratchDir dir;
    return run_program({"bdftopcf", "-h"}, dir.path()).status != 127;
}

std::uint32_t u32le(const Bytes& b, std::size_t at)
{
    return std::uint32_t(b.at(at)) | std::uint32_t(b.at(at + 1)) << 8 | std::uint32_t(b.at(at + 2)) << 16 |
           std::uint32_t(b.at(at + 3)) << 24;
}

// The format of the PCF's table of type, from its table of contents.
std::uint32_t table_format(const Bytes& pcf, std::uint32_t type)
{
    for (std::uint32_t i = 0; i < u32le(pcf, 4); ++i)
        if (u32le(pcf, 8 + 16 * i) == type) return u32le(pcf, 8 + 16 * i + 4);
    ADD_FAILURE() << "no table of type " << type;
    return 0;
}

TestFont sample_font(bool wide)
{
    std::vector<TestGlyph> glyphs = {
        {0x41, 6, 0, 0, {".##.", "#..#", "####", "#..#", "#..#"}},
        {0x3042, 12, 1, -1, {"....#.......", "..#######...", "....#.......", "...###.#....", "..#.#.#.#...",
                             "..#..#..#...", "...##..#....", "............"}},
        {0xFF71, 6, 0, 0, {"#####", "....#", "..##.", "..#..", ".#..."}},
        {0x2592, 16, 0, -2, std::vector<std::string>(14, "#.#.#.#.#.#.#.#.")},
        {0x25A0, 17, -1, -3, std::vector<std::string>(15, "###.###.###.###.#")},
        {0x7E, 3, 0, 8, {"#.#", ".#."}},
    };
    if (wide) glyphs.push_back({0x2500, 200, 0, 4, {"########################################"}});
    return test_font("Fixed", "ISO10646", "1", 10, 3, glyphs);
}

TEST(X11Bdftopcf, EveryFormGivesTheBdfsCells)
{
    if (!have_bdftopcf()) {
        if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")
            FAIL() << "bdftopcf is missing (Debian package xfonts-utils)";
        GTEST_SKIP() << "bdftopcf is missing (Debian package xfonts-utils)";
    }
    ScratchDir dir;
    int forms = 0;
    for (const bool wide : {false, true}) {
        const std::string bdf = bdf_text(sample_font(wide));
        write_file_bytes(dir.path() / "sample.bdf", bytes_of(bdf));
        const std::vector<Cell> expected = read_x11(bytes_of(bdf)).cells;
        for (const int pad : {1, 2, 4})
            for (const int unit : {1, 2, 4})
                for (const char* bits : {"-m", "-l"})
                    for (const char* bytes : {"-M", "-L"}) {
                        // Where the bytes are swapped in units wider than the
                        // padding, bdftopcf drops bytes of the rows it moves.
                        if (unit > pad && bits[1] != bytes[1] + ('a' - 'A')) continue;
                        const std::string options = "-p" + std::to_string(pad) + " -u" + std::to_string(unit) + " " +
                                                    bits + " " + bytes + (wide ? " (wide)" : "");
                        SCOPED_TRACE(options);
                        const ToolRun run = run_program({"bdftopcf", "-p" + std::to_string(pad), "-u" + std::to_string(unit),
                                                         bits, bytes, "-o", "sample.pcf", "sample.bdf"},
                                                        dir.path());
                        ASSERT_EQ(run.status, 0) << run.err;
                        const Bytes pcf = read_file_bytes(dir.path() / "sample.pcf");
                        // The form asked for is the form written.
                        const std::uint32_t format = table_format(pcf, 1u << 3);
                        ASSERT_EQ(1 << (format & 3), pad);
                        ASSERT_EQ(1 << (format >> 4 & 3), unit);
                        ASSERT_EQ((format >> 3 & 1) != 0, bits[1] == 'm');
                        ASSERT_EQ((format >> 2 & 1) != 0, bytes[1] == 'M');
                        ASSERT_EQ((table_format(pcf, 1u << 2) & 0x100) != 0, !wide);
                        ++forms;
                        const std::vector<Cell> cells = read_x11(pcf).cells;
                        for (int n = 0; n < strike_cells; ++n)
                            ASSERT_EQ(bytes_of_cell(cells[std::size_t(n)]), bytes_of_cell(expected[std::size_t(n)]))
                                << "cell " << n;
                    }
    }
    EXPECT_EQ(forms, 2 * (36 - 6));
}

}  // namespace
