#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kelmu_builder.h"
#include "scratch_dir.h"
#include "tool_runner.h"

namespace {

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    std::string error_line;
    bool usage_follows;
    std::string out;
};

const std::string a_bin = "a.bin";

std::string bad_size(const std::string& name, std::size_t size)
{
    return "  Error: " + name + " is " + std::to_string(size) +
           " bytes long; an A file is 5088 bytes and a J file 282752.\n";
}

std::string bad_scale(const std::string& value)
{
    return "  Error: --scale takes an integer from 1 to 8, not \"" + value + "\".\n";
}

const std::string wrong_count = "  Error: Give one input file and at most one output file.\n";

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ErrorTest : public ScratchTest, public ::testing::WithParamInterface<ErrorCase> {};

// Every failure leaves the directory as it was, including the input.
TEST_P(ErrorTest, ReportsOneLineAndLeavesNoFile)
{
    const ErrorCase& c = GetParam();
    write_file(dir / a_bin, std::vector<std::uint8_t>(a_file_size));
    write_file(dir / "empty.bin", {});
    write_file(dir / "short.bin", std::vector<std::uint8_t>(100));
    write_file(dir / "a_plus_1.bin", std::vector<std::uint8_t>(a_file_size + 1));
    write_file(dir / "j_plus_1.bin", std::vector<std::uint8_t>(j_file_size + 1));
    std::filesystem::create_directory(dir / "folder");
    const auto before = listing();

    const ToolRun run = run_kelmu2png(dir, c.args);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.out);
    const std::string first_line = run.err.substr(0, run.err.find('\n') + 1);
    EXPECT_EQ(first_line, c.error_line);
    const std::string rest = run.err.substr(first_line.size());
    if (c.usage_follows)
        EXPECT_EQ(rest.rfind("Usage: kelmu2png [--scale N] FILE.bin [OUT.png]\n", 0), 0u) << rest;
    else
        EXPECT_EQ(rest, "");
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(std::filesystem::file_size(dir / a_bin), a_file_size);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorTest,
    ::testing::Values(
        ErrorCase{"empty_file", {"empty.bin"}, bad_size("empty.bin", 0), false, ""},
        ErrorCase{"short_file", {"short.bin"}, bad_size("short.bin", 100), false, ""},
        ErrorCase{"one_past_a", {"a_plus_1.bin"}, bad_size("a_plus_1.bin", 5089), false, ""},
        ErrorCase{"one_past_j", {"j_plus_1.bin"}, bad_size("j_plus_1.bin", 282753), false, ""},
        ErrorCase{"missing_input", {"missing.bin"},
                  "  Error: Cannot read missing.bin: No such file or directory.\n", false, ""},
        ErrorCase{"directory_input", {"folder"}, "  Error: Cannot read folder: Is a directory.\n",
                  false, ""},
        ErrorCase{"output_in_missing_directory", {a_bin, "nowhere/out.png"},
                  "  Error: Cannot write nowhere/out.png: No such file or directory.\n", false, ""},
        ErrorCase{"output_is_directory", {a_bin, "folder"},
                  "  Error: Cannot write folder: Is a directory.\n", false, ""},
        ErrorCase{"output_is_input", {a_bin, a_bin},
                  "  Error: a.bin would overwrite the input file.\n", false, ""},
        ErrorCase{"scale_not_a_number", {"--scale", "x", a_bin}, bad_scale("x"), false, ""},
        ErrorCase{"scale_0", {"--scale", "0", a_bin}, bad_scale("0"), false, ""},
        ErrorCase{"scale_9", {"--scale", "9", a_bin}, bad_scale("9"), false, ""},
        ErrorCase{"scale_negative", {"--scale", "-1", a_bin}, bad_scale("-1"), false, ""},
        ErrorCase{"scale_fraction", {"--scale", "2.5", a_bin}, bad_scale("2.5"), false, ""},
        ErrorCase{"scale_empty", {"--scale", "", a_bin}, bad_scale(""), false, ""},
        ErrorCase{"scale_without_value", {a_bin, "--scale"},
                  "  Error: --scale needs a value from 1 to 8.\n", false, ""},
        ErrorCase{"no_arguments", {}, wrong_count, true, ""},
        ErrorCase{"three_names", {a_bin, "b.png", "c.png"}, wrong_count, true, ""},
        ErrorCase{"unknown_option", {"-q", a_bin}, "  Error: Unknown option -q.\n", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct WriteFailureCase {
    const char* name;
    std::size_t file_size;
    std::string scale;
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.name; }

class WriteFailureTest : public ScratchTest,
                         public ::testing::WithParamInterface<WriteFailureCase> {};

// A small image fails only when the buffered data is flushed on close; a
// large one fails inside libpng. Either way the truncated file must go.
TEST_P(WriteFailureTest, RemovesThePartlyWrittenFile)
{
    const WriteFailureCase& c = GetParam();
    write_file(dir / "font.bin", std::vector<std::uint8_t>(c.file_size));
    const ToolRun run = run_kelmu2png(dir, {"--scale", c.scale, "font.bin"}, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Writing font.png\n");
    EXPECT_EQ(run.err, "  Error: Cannot write font.png: File too large.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "font.png"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, WriteFailureTest,
                         ::testing::Values(WriteFailureCase{"a_file", a_file_size, "1"},
                                           WriteFailureCase{"j_file", j_file_size, "8"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
