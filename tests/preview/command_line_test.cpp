#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kelmu_builder.h"
#include "png_reader.h"
#include "scratch_dir.h"
#include "tool_runner.h"

namespace {

struct NameCase {
    const char* name;
    std::string input;
    std::vector<std::string> extra_args;
    std::string output;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class OutputNameTest : public ScratchTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(OutputNameTest, WritesTheNamedFileOnly)
{
    const NameCase& c = GetParam();
    std::filesystem::create_directories((dir / c.input).parent_path());
    write_file(dir / c.input, std::vector<std::uint8_t>(a_file_size));
    std::vector<std::string> args{c.input};
    args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());

    const ToolRun run = run_kelmu2png(dir, args);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Writing " + c.output + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_GT(read_png(dir / c.output).width, 0);
    EXPECT_EQ(listing().size(), 2u + std::filesystem::path(c.input).has_parent_path());
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputNameTest,
    ::testing::Values(NameCase{"extension_replaced", "font.bin", {}, "font.png"},
                      NameCase{"extension_added", "font", {}, "font.png"},
                      NameCase{"only_last_extension", "set.v2/font.v1.bin", {}, "set.v2/font.v1.png"},
                      NameCase{"given_name", "font.bin", {"shown.png"}, "shown.png"},
                      NameCase{"given_after_scale", "font.bin", {"--scale", "1", "x"}, "x"}),
    [](const auto& info) { return std::string(info.param.name); });

using HelpTest = ScratchTest;

TEST_F(HelpTest, PrintsUsageOnStandardOutput)
{
    write_file(dir / "a.bin", std::vector<std::uint8_t>(a_file_size));
    const auto before = listing();
    const ToolRun run = run_kelmu2png(dir, {"a.bin", "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Usage: kelmu2png [--scale N] FILE.bin [OUT.png]\n", 0), 0u) << run.out;
    for (const char* colour : {"#000000", "#DDEEFF", "#FFFFFF", "#999999"})
        EXPECT_NE(run.out.find(colour), std::string::npos) << colour;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(listing(), before);
}

}  // namespace
