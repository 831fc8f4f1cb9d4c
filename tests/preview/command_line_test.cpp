/*
 * Runs kelmu2png in a scratch directory on well-formed command lines and checks the exit status,
 * both output streams and the files left behind. One parameterised test draws images: it fills the
 * directory, notes the listing, runs the tool, then compares the announcements, the image widths
 * and the new listing with what the case expects. The other covers options that only print text,
 * after which the listing has to be unchanged. In both, the listing is noted after the inputs are
 * written and before the tool runs, as the comparison rests on that order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kelmu_builder.h"
#include "png_reader.h"
#include "scratch_dir.h"
#include "tool_runner.h"
#include "usage.h"

namespace {

namespace fs = std::filesystem;

// Widths at the default scale 2: 16 or 94 cells of 16 * 2 + 1 pixels, plus
// the closing grid line.
constexpr int a_width = 16 * 33 + 1;
// Worked out, an A image is 529 pixels wide and a J image 3103, so the width alone tells which
// grid was drawn.
constexpr int j_width = 94 * 33 + 1;

// The name serves as the text announced, as a path below the scratch directory and, normalised, as
// an entry in the expected listing.
struct Output {
    std::string name;
    int width;
};

struct DrawCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<Output> outputs;  // in the order they are announced
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class DrawTest : public ScratchTest, public ::testing::WithParamInterface<DrawCase> {};

// The inputs stay as they were; each output is a PNG of its input's grid, and
// nothing else appears.
TEST_P(DrawTest, WritesEachNamedImageAndNothingElse)
{
    const DrawCase& c = GetParam();
    // The contents are all zero bytes, so the size is what marks each input as an A or a J file.
    const std::vector<std::pair<std::string, std::size_t>> inputs{
        {"a.bin", a_file_size}, {"j.bin", j_file_size}, {"noext", a_file_size},
        {"set.v2/font.v1.bin", a_file_size}};
    fs::create_directory(dir / "set.v2");
    for (const auto& [name, size] : inputs) write_file(dir / name, std::vector<std::uint8_t>(size));
    // Starts as a PNG should, so it may be replaced, but is none.
    write_file(dir / "stale.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 'o', 'l', 'd'});
    // Noted once stale.png is there, so the case that replaces it brings no new name into the
    // expected listing.
    auto expected_listing = listing();

    const ToolRun run = run_kelmu2png(dir, c.args);

    std::string announced;
    for (const Output& output : c.outputs) {
        announced += "Writing " + output.name + "\n";
        expected_listing.insert(fs::path(output.name).lexically_normal().string());
    }
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, announced);
    EXPECT_EQ(run.err, "");
    for (const Output& output : c.outputs)
        EXPECT_EQ(read_png(dir / output.name).width, output.width) << output.name;
    EXPECT_EQ(listing(), expected_listing);
    // The listing holds names, so an input written over would not show in it; its size is compared
    // as well.
    for (const auto& [name, size] : inputs) EXPECT_EQ(fs::file_size(dir / name), size) << name;
}

// At scale 1 a cell takes 16 + 1 pixels, which gives widths of 273 for A and 1599 for J. In
// several_inputs_in_order the scale stands between the inputs and still holds for those before it:
// an option counts for the whole run.
INSTANTIATE_TEST_SUITE_P(
    Names, DrawTest,
    ::testing::Values(
        DrawCase{"extension_replaced", {"a.bin"}, {{"a.png", a_width}}},
        DrawCase{"extension_added", {"noext"}, {{"noext.png", a_width}}},
        DrawCase{"only_last_extension", {"set.v2/font.v1.bin"}, {{"set.v2/font.v1.png", a_width}}},
        // Once the second name was the output, and "kelmu2png *.bin" put an
        // image where a J file had been.
        DrawCase{"two_names_are_two_inputs", {"a.bin", "j.bin"}, {{"a.png", a_width}, {"j.png", j_width}}},
        DrawCase{"several_inputs_in_order",
                 {"j.bin", "set.v2/font.v1.bin", "--scale", "1", "a.bin"},
                 {{"j.png", 94 * 17 + 1}, {"set.v2/font.v1.png", 16 * 17 + 1}, {"a.png", 16 * 17 + 1}}},
        DrawCase{"short_output_option", {"j.bin", "-o", "shown.png"}, {{"shown.png", j_width}}},
        DrawCase{"long_output_option_first", {"--output", "shown.png", "a.bin"}, {{"shown.png", a_width}}},
        DrawCase{"output_in_capitals", {"a.bin", "-o", "SHOWN.PNG"}, {{"SHOWN.PNG", a_width}}},
        DrawCase{"output_beside_scale", {"--scale", "1", "-o", "x.png", "a.bin"}, {{"x.png", 16 * 17 + 1}}},
        DrawCase{"a_png_is_replaced", {"a.bin", "-o", "stale.png"}, {{"stale.png", a_width}}},
        // Values attached, as getopt takes them.
        DrawCase{"scale_attached", {"--scale=1", "a.bin"}, {{"a.png", 16 * 17 + 1}}},
        DrawCase{"output_attached_long", {"--output=shown.png", "a.bin"}, {{"shown.png", a_width}}},
        DrawCase{"output_attached_short", {"-oshown.png", "a.bin"}, {{"shown.png", a_width}}},
        // The value is the next argument, whatever it looks like.
        DrawCase{"output_named_like_an_option", {"-o", "--scale.png", "a.bin"}, {{"--scale.png", a_width}}},
        DrawCase{"input_after_options_end", {"--scale", "1", "--", "a.bin"}, {{"a.png", 16 * 17 + 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct InfoCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
};

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class InfoTest : public ScratchTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(InfoTest, PrintsOnStandardOutputAndTouchesNoFile)
{
    const InfoCase& c = GetParam();
    // Gives the cases that name a.bin a real input, so an image drawn before the help or version
    // option is met would show in the listing.
    write_file(dir / "a.bin", std::vector<std::uint8_t>(a_file_size));
    const auto before = listing();
    const ToolRun run = run_kelmu2png(dir, c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(listing(), before);
}

const std::string version_line = "kelmu2png " KELMU_VERSION "\n";

// The first of the two options met, reading left to right, decides the text, also within one word:
// -hV prints the usage. Options before it are accepted but draw nothing, and what follows is not
// checked, so the --scale without a value after --version is no fault.
INSTANTIATE_TEST_SUITE_P(
    Options, InfoTest,
    ::testing::Values(InfoCase{"help", {"--help"}, usage},
                      InfoCase{"help_short", {"-h"}, usage},
                      InfoCase{"version_short", {"-V"}, version_line},
                      InfoCase{"help_and_version_in_one", {"-hV"}, usage},
                      InfoCase{"version_after_options", {"--scale=3", "-oshown.png", "-V"}, version_line},
                      InfoCase{"help_after_an_input", {"a.bin", "--help"}, usage},
                      // The words after it are not looked at, wrong as they are.
                      InfoCase{"help_before_a_wrong_word", {"--help", "-q", "-o"}, usage},
                      InfoCase{"version", {"--version"}, version_line},
                      InfoCase{"version_after_an_input", {"a.bin", "--version", "--scale"}, version_line},
                      InfoCase{"first_of_help_and_version", {"--version", "--help"}, version_line}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
