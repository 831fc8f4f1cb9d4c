/*
 * Runs the kelmu2png tool on command lines and files it must refuse, and checks its exit status,
 * its exact messages and what is left on disk. ErrorTest covers what is found before drawing
 * begins: nothing is announced and no file changes. The two write failure tests cover what shows
 * only during writing, when the announcement is already out and a partly written image has to be
 * removed. The helper functions build the expected messages, so each wording stands in one place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kelmu_builder.h"
#include "png_reader.h"
#include "scratch_dir.h"
#include "tool_runner.h"
#include "usage.h"

namespace {

// error_line includes its line feed. usage_follows tells whether the usage text must come right
// after it; if not, standard error must end there.
struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    std::string error_line;
    bool usage_follows;
};

const std::string a_bin = "a.bin";

// The sizes are whole numbers of 32-byte cells: 159 * 32 = 5088 for an A file and 94 * 94 * 32 =
// 282752 for a J file.
std::string bad_size(const std::string& name, std::size_t size)
{
    return "  Error: " + name + " is " + std::to_string(size) +
           " bytes long; an A file is 5088 bytes and a J file 282752.\n";
}

std::string bad_scale(const std::string& value)
{
    return "  Error: --scale takes an integer from 1 to 8, not \"" + value + "\".\n";
}

// The file's kind is checked as well as its contents: a folder is refused as not being "a regular
// file", a text file as not being "a PNG image".
std::string kept(const std::string& name, const std::string& what)
{
    return "  Error: " + name + " exists and is not " + what + "; it is left as it is.\n";
}

std::string not_png_name(const std::string& name)
{
    return "  Error: The output " + name + " does not end in .png.\n";
}

const std::string no_input = "  Error: Give at least one input file.\n";

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ErrorTest : public ScratchTest, public ::testing::WithParamInterface<ErrorCase> {};

// Every failure leaves the directory as it was, the inputs and the files that
// must not be replaced included: with several inputs, not even the images of
// those before the failing one are written.
TEST_P(ErrorTest, ReportsOneLineAndLeavesNoFile)
{
    const ErrorCase& c = GetParam();
    write_file(dir / a_bin, std::vector<std::uint8_t>(a_file_size));
    write_file(dir / "b.bin", std::vector<std::uint8_t>(a_file_size));
    // The image b.bin would get is a J file: what the old two-name form overwrote.
    write_file(dir / "b.png", std::vector<std::uint8_t>(j_file_size, 0x55));
    write_file(dir / "notes.png", {'n', 'o', 't', 'e', 's', '\n'});
    // An input whose own name ends in .png, so that its default output is the file itself.
    write_file(dir / "self.png", std::vector<std::uint8_t>(a_file_size));
    write_file(dir / "empty.bin", {});
    write_file(dir / "short.bin", std::vector<std::uint8_t>(100));
    write_file(dir / "a_plus_1.bin", std::vector<std::uint8_t>(a_file_size + 1));
    write_file(dir / "j_plus_1.bin", std::vector<std::uint8_t>(j_file_size + 1));
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_directory(dir / "folder.png");
    // Taken after the last file is made, so that the comparison below shows just what the tool
    // did.
    const auto before = listing();

    const ToolRun run = run_kelmu2png(dir, c.args);

    EXPECT_EQ(run.status, 1);
    // An empty output shows that the tool refused before it announced even the first image.
    EXPECT_EQ(run.out, "");
    // Without a line feed find gives npos, and npos + 1 wraps to 0, so first_line is empty and the
    // comparison below fails as it should.
    const std::string first_line = run.err.substr(0, run.err.find('\n') + 1);
    EXPECT_EQ(first_line, c.error_line);
    EXPECT_EQ(run.err.substr(first_line.size()), c.usage_follows ? usage : "");
    EXPECT_EQ(listing(), before);
    // The sizes are checked apart from the listing, because a file written over in place would
    // keep its name.
    EXPECT_EQ(std::filesystem::file_size(dir / a_bin), a_file_size);
    EXPECT_EQ(std::filesystem::file_size(dir / "b.png"), j_file_size);
    EXPECT_EQ(std::filesystem::file_size(dir / "notes.png"), 6u);
}

// Sizes one byte above each valid one show that the match is exact, not a minimum. In the cases
// with several inputs the first is good, so they fail if the tool draws a.bin before it has looked
// at the rest.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ErrorTest,
    ::testing::Values(
        ErrorCase{"empty_file", {"empty.bin"}, bad_size("empty.bin", 0), false},
        ErrorCase{"short_file", {"short.bin"}, bad_size("short.bin", 100), false},
        ErrorCase{"one_past_a", {"a_plus_1.bin"}, bad_size("a_plus_1.bin", 5089), false},
        ErrorCase{"one_past_j", {"j_plus_1.bin"}, bad_size("j_plus_1.bin", 282753), false},
        ErrorCase{"missing_input", {"missing.bin"},
                  "  Error: Cannot read missing.bin: No such file or directory.\n", false},
        ErrorCase{"directory_input", {"folder"}, "  Error: Cannot read folder: Is a directory.\n",
                  false},
        ErrorCase{"last_of_several_missing", {a_bin, "missing.bin"},
                  "  Error: Cannot read missing.bin: No such file or directory.\n", false},
        ErrorCase{"last_of_several_too_short", {a_bin, "short.bin"}, bad_size("short.bin", 100),
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// self.png is no PNG image either, yet the message is about overwriting the input, so that check
// comes first. "./self.png" and "./a.bin" name the same files as their plain spellings, so
// comparing the names as text would miss both clashes.
INSTANTIATE_TEST_SUITE_P(
    Outputs, ErrorTest,
    ::testing::Values(
        ErrorCase{"default_output_is_not_a_png", {"b.bin"}, kept("b.png", "a PNG image"), false},
        ErrorCase{"second_output_is_not_a_png", {a_bin, "b.bin"}, kept("b.png", "a PNG image"), false},
        ErrorCase{"given_output_is_not_a_png", {a_bin, "-o", "notes.png"},
                  kept("notes.png", "a PNG image"), false},
        ErrorCase{"output_is_a_directory", {a_bin, "-o", "folder.png"},
                  kept("folder.png", "a regular file"), false},
        ErrorCase{"output_in_missing_folder", {a_bin, "-o", "nowhere/out.png"},
                  "  Error: Cannot write nowhere/out.png: No such file or directory.\n", false},
        ErrorCase{"output_named_bin", {a_bin, "-o", "out.bin"}, not_png_name("out.bin"), false},
        ErrorCase{"output_without_extension", {a_bin, "--output", "out"}, not_png_name("out"), false},
        ErrorCase{"output_png_without_dot", {a_bin, "-o", "png"}, not_png_name("png"), false},
        ErrorCase{"output_png_inside", {a_bin, "-o", "a.png.bin"}, not_png_name("a.png.bin"), false},
        ErrorCase{"output_is_the_input", {"self.png"},
                  "  Error: self.png would overwrite the input file.\n", false},
        ErrorCase{"given_output_is_the_input", {"self.png", "-o", "./self.png"},
                  "  Error: ./self.png would overwrite the input file.\n", false},
        ErrorCase{"one_output_for_two_inputs", {a_bin, "./a.bin"},
                  "  Error: ./a.png is the output of both a.bin and ./a.bin.\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A wrong scale gets its one line alone, while a missing input or a misused -o is followed by the
// usage text. The word after --scale is taken as its value even when it starts with a dash, as
// "-1" does. With three inputs a.bin is given twice, and the count is reported rather than the
// clash of outputs.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ErrorTest,
    ::testing::Values(
        ErrorCase{"scale_not_a_number", {"--scale", "x", a_bin}, bad_scale("x"), false},
        ErrorCase{"scale_0", {"--scale", "0", a_bin}, bad_scale("0"), false},
        ErrorCase{"scale_9", {"--scale", "9", a_bin}, bad_scale("9"), false},
        ErrorCase{"scale_negative", {"--scale", "-1", a_bin}, bad_scale("-1"), false},
        ErrorCase{"scale_fraction", {"--scale", "2.5", a_bin}, bad_scale("2.5"), false},
        ErrorCase{"scale_empty", {"--scale", "", a_bin}, bad_scale(""), false},
        ErrorCase{"scale_without_value", {a_bin, "--scale"},
                  "  Error: --scale needs a value from 1 to 8.\n", false},
        ErrorCase{"no_arguments", {}, no_input, true},
        ErrorCase{"options_only", {"--scale", "1", "-o", "x.png"}, no_input, true},
        ErrorCase{"output_option_with_two_inputs", {"-o", "x.png", a_bin, "b.bin"},
                  "  Error: -o takes one input file, not 2.\n", true},
        ErrorCase{"long_output_option_with_three_inputs", {a_bin, "b.bin", "--output", "x.png", a_bin},
                  "  Error: --output takes one input file, not 3.\n", true},
        ErrorCase{"output_option_without_name", {a_bin, "-o"}, "  Error: -o needs a file name.\n", true},
        ErrorCase{"long_output_option_without_name", {a_bin, "--output"},
                  "  Error: --output needs a file name.\n", true},
        ErrorCase{"output_given_twice", {a_bin, "-o", "x.png", "--output", "y.png"},
                  "  Error: The output is given twice, the second time with --output.\n", true},
        ErrorCase{"unknown_option", {"-q", a_bin}, "  Error: Unknown option -q.\n", true},
        ErrorCase{"output_option_glued_to_its_name", {"-ox.png", a_bin},
                  "  Error: Unknown option -ox.png.\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The scale is kept as text because it goes straight into the argument list.
struct WriteFailureCase {
    const char* name;
    std::size_t file_size;
    std::string scale;
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.name; }

class WriteFailureTest : public ScratchTest,
                         public ::testing::WithParamInterface<WriteFailureCase> {};

// A small image fails only when the buffered data is flushed on close; a
// large one at a write of its image data. Either way the truncated file must go.
TEST_P(WriteFailureTest, RemovesThePartlyWrittenFile)
{
    const WriteFailureCase& c = GetParam();
    write_file(dir / "font.bin", std::vector<std::uint8_t>(c.file_size));
    // The last argument limits the size of the files the tool can write; with 0 even the first
    // byte is refused.
    const ToolRun run = run_kelmu2png(dir, {"--scale", c.scale, "font.bin"}, 0);
    EXPECT_EQ(run.status, 1);
    // The announcement comes before the writing, so unlike in ErrorTest it is expected although
    // the run fails.
    EXPECT_EQ(run.out, "Writing font.png\n");
    EXPECT_EQ(run.err, "  Error: Cannot write font.png: File too large.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "font.png"));
}

// The two ends of the range: an A file at scale 1 is 273 pixels wide, a J file at scale 8 is 94 *
// 129 + 1 = 12127.
INSTANTIATE_TEST_SUITE_P(Sizes, WriteFailureTest,
                         ::testing::Values(WriteFailureCase{"a_file", a_file_size, "1"},
                                           WriteFailureCase{"j_file", j_file_size, "8"}),
                         [](const auto& info) { return std::string(info.param.name); });

using SeveralWriteFailureTest = ScratchTest;

// Writing fails only once the disk does: the images drawn before stay, the
// one that failed goes, and the run stops there.
TEST_F(SeveralWriteFailureTest, KeepsTheImagesBeforeAndStops)
{
    write_file(dir / "a.bin", std::vector<std::uint8_t>(a_file_size));
    write_file(dir / "j.bin", std::vector<std::uint8_t>(j_file_size));
    // b.bin is an A file, whose image would fit the limit as a.bin's does. If b.png is missing, it
    // is because the run stopped and not because writing it failed.
    write_file(dir / "b.bin", std::vector<std::uint8_t>(a_file_size));
    // At scale 8 a blank A image takes some 10 KB, a blank J image half a megabyte.
    const ToolRun run = run_kelmu2png(dir, {"--scale", "8", "a.bin", "j.bin", "b.bin"}, 100000);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Writing a.png\nWriting j.png\n");
    EXPECT_EQ(run.err, "  Error: Cannot write j.png: File too large.\n");
    // Reading the image back shows that it was finished, not just created: 16 cells of 129 pixels
    // and the closing line make 2065.
    EXPECT_EQ(read_png(dir / "a.png").width, 16 * (16 * 8 + 1) + 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "j.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "b.png"));
}

}  // namespace
