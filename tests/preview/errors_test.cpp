/*
 * Runs kelmu2png where it has to fail and checks the exit status, the exact messages and what is
 * left on disk. The tests follow the stages at which a run can stop: a malformed command line
 * gives the usage text, an unusable input or output gives one error line, and both stop before
 * anything is announced or written. A write that fails midway is different, as its image has been
 * announced by then and the partly written file has to be removed. Each test builds its own files
 * in the scratch directory, and the size limit handed to the tool brings about the write failures.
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

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    // The whole of standard error, with its closing newline.
    std::string error_line;
};

const std::string a_bin = "a.bin";

// The two sizes are spelled out as the user sees them, not built from the size constants, so a
// change to either constant does not alter the expected text. For short.bin and 100 the line says
// it is 100 bytes long.
std::string bad_size(const std::string& name, std::size_t size)
{
    return "  Error: " + name + " is " + std::to_string(size) +
           " bytes long; an A file is 5088 bytes and a J file 282752.\n";
}

// The second argument is what the existing file would have to be for the tool to replace it: a PNG
// image, or a regular file where a directory has the name.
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
    // Six bytes without a PNG signature, though the name ends in .png; the size check at the end
    // of the test counts on the six.
    write_file(dir / "notes.png", {'n', 'o', 't', 'e', 's', '\n'});
    // A valid A file by its size, whose default output is its own name, since replacing the
    // extension changes nothing.
    write_file(dir / "self.png", std::vector<std::uint8_t>(a_file_size));
    write_file(dir / "empty.bin", {});
    write_file(dir / "short.bin", std::vector<std::uint8_t>(100));
    // One byte past each valid size, to show that the size has to match exactly and that a longer
    // file is not cut down to fit.
    write_file(dir / "a_plus_1.bin", std::vector<std::uint8_t>(a_file_size + 1));
    write_file(dir / "j_plus_1.bin", std::vector<std::uint8_t>(j_file_size + 1));
    std::filesystem::create_directory(dir / "folder");
    // An output name that is already a directory; folder, without the extension, serves as an
    // input that cannot be read.
    std::filesystem::create_directory(dir / "folder.png");
    const auto before = listing();

    const ToolRun run = run_kelmu2png(dir, c.args);

    EXPECT_EQ(run.status, 1);
    // Nothing is announced, not even for a good first input, so every input and output is checked
    // before the first image is begun.
    EXPECT_EQ(run.out, "");
    // When there is no newline, npos + 1 wraps round to 0 and the first line is empty, so the next
    // check fails instead of the substr throwing. Anything after the first line is caught by the
    // check that follows it.
    const std::string first_line = run.err.substr(0, run.err.find('\n') + 1);
    EXPECT_EQ(first_line, c.error_line);
    EXPECT_EQ(run.err.substr(first_line.size()), "");
    EXPECT_EQ(listing(), before);
    // The listing would not show a file overwritten under its own name, so the sizes of those at
    // risk are compared too.
    EXPECT_EQ(std::filesystem::file_size(dir / a_bin), a_file_size);
    EXPECT_EQ(std::filesystem::file_size(dir / "b.png"), j_file_size);
    EXPECT_EQ(std::filesystem::file_size(dir / "notes.png"), 6u);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ErrorTest,
    ::testing::Values(
        ErrorCase{"empty_file", {"empty.bin"}, bad_size("empty.bin", 0)},
        ErrorCase{"short_file", {"short.bin"}, bad_size("short.bin", 100)},
        ErrorCase{"one_past_a", {"a_plus_1.bin"}, bad_size("a_plus_1.bin", 5089)},
        ErrorCase{"one_past_j", {"j_plus_1.bin"}, bad_size("j_plus_1.bin", 282753)},
        ErrorCase{"missing_input", {"missing.bin"},
                  "  Error: Cannot read missing.bin: No such file or directory.\n"},
        ErrorCase{"directory_input", {"folder"}, "  Error: Cannot read folder: Is a directory.\n"},
        ErrorCase{"last_of_several_missing", {a_bin, "missing.bin"},
                  "  Error: Cannot read missing.bin: No such file or directory.\n"},
        ErrorCase{"last_of_several_too_short", {a_bin, "short.bin"}, bad_size("short.bin", 100)}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Outputs, ErrorTest,
    ::testing::Values(
        ErrorCase{"default_output_is_not_a_png", {"b.bin"}, kept("b.png", "a PNG image")},
        ErrorCase{"second_output_is_not_a_png", {a_bin, "b.bin"}, kept("b.png", "a PNG image")},
        ErrorCase{"given_output_is_not_a_png", {a_bin, "-o", "notes.png"},
                  kept("notes.png", "a PNG image")},
        ErrorCase{"output_is_a_directory", {a_bin, "-o", "folder.png"},
                  kept("folder.png", "a regular file")},
        ErrorCase{"output_in_missing_folder", {a_bin, "-o", "nowhere/out.png"},
                  "  Error: Cannot write nowhere/out.png: No such file or directory.\n"},
        ErrorCase{"output_named_bin", {a_bin, "-o", "out.bin"}, not_png_name("out.bin")},
        ErrorCase{"output_without_extension", {a_bin, "--output", "out"}, not_png_name("out")},
        ErrorCase{"output_png_without_dot", {a_bin, "-o", "png"}, not_png_name("png")},
        ErrorCase{"output_png_inside", {a_bin, "-o", "a.png.bin"}, not_png_name("a.png.bin")},
        ErrorCase{"output_is_the_input", {"self.png"},
                  "  Error: self.png would overwrite the input file.\n"},
        ErrorCase{"given_output_is_the_input", {"self.png", "-o", "./self.png"},
                  "  Error: ./self.png would overwrite the input file.\n"},
        ErrorCase{"one_output_for_two_inputs", {a_bin, "./a.bin"},
                  "  Error: ./a.png is the output of both a.bin and ./a.bin.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A malformed command line: the two usage lines and the fault, on standard
// error, and nothing written.
struct MisuseCase {
    const char* name;
    std::vector<std::string> args;
    // Compared whole, usage lines included, unlike the single line of an ErrorCase.
    std::string err;
};

void PrintTo(const MisuseCase& c, std::ostream* os) { *os << c.name; }

class MisuseTest : public ScratchTest, public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(MisuseTest, PrintsTheUsageAndTheFault)
{
    const MisuseCase& c = GetParam();
    // Both inputs are good, so a case can fail only by its command line.
    write_file(dir / a_bin, std::vector<std::uint8_t>(a_file_size));
    write_file(dir / "b.bin", std::vector<std::uint8_t>(a_file_size));
    const auto before = listing();
    const ToolRun run = run_kelmu2png(dir, c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(listing(), before);
}

// Both ends are allowed: other tests here draw at scale 1 and at scale 8, while 0 and 9 are
// refused.
const std::string scale_fault = misuse("--scale takes a whole number from 1 to 8");

// Option faults come before the count of inputs: the last case has two inputs for one -o, but is
// told of --scale=0. The word after --scale is its value even with a leading dash, so -1 is a
// scale fault and not an unknown option. Inputs are counted as given, a.bin named twice counting
// twice, which makes three in the long_output_option_with_three_inputs case. In a group of short
// options only the unknown letter is named, so -qo reports -q.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, MisuseTest,
    ::testing::Values(
        MisuseCase{"scale_not_a_number", {"--scale", "x", a_bin}, scale_fault},
        MisuseCase{"scale_0", {"--scale", "0", a_bin}, scale_fault},
        MisuseCase{"scale_9", {"--scale", "9", a_bin}, scale_fault},
        MisuseCase{"scale_negative", {"--scale", "-1", a_bin}, scale_fault},
        MisuseCase{"scale_plus", {"--scale=+2", a_bin}, scale_fault},
        MisuseCase{"scale_fraction", {"--scale", "2.5", a_bin}, scale_fault},
        MisuseCase{"scale_empty", {"--scale", "", a_bin}, scale_fault},
        MisuseCase{"scale_attached_empty", {"--scale=", a_bin}, scale_fault},
        MisuseCase{"scale_attached_9", {"--scale=9", a_bin}, scale_fault},
        MisuseCase{"scale_without_value", {a_bin, "--scale"}, scale_fault},
        MisuseCase{"scale_given_twice", {"--scale", "2", "--scale=3", a_bin}, misuse("--scale is given twice")},
        // With every option right, a missing input keeps the two lines alone.
        MisuseCase{"no_arguments", {}, usage_lines},
        MisuseCase{"options_only", {"--scale", "1", "-o", "x.png"}, usage_lines},
        MisuseCase{"output_attached_and_no_input", {"-ox.png"}, usage_lines},
        MisuseCase{"only_an_input_after_the_end_is_one", {"--"}, usage_lines},
        MisuseCase{"output_option_with_two_inputs", {"-o", "x.png", a_bin, "b.bin"},
                   misuse("-o takes one input file, not 2")},
        MisuseCase{"long_output_option_with_three_inputs", {a_bin, "b.bin", "--output", "x.png", a_bin},
                   misuse("-o takes one input file, not 3")},
        MisuseCase{"output_option_without_name", {a_bin, "-o"}, misuse("-o needs a file name")},
        MisuseCase{"long_output_option_without_name", {a_bin, "--output"}, misuse("-o needs a file name")},
        MisuseCase{"long_output_option_empty", {a_bin, "--output="}, misuse("-o needs a file name")},
        MisuseCase{"output_given_twice", {a_bin, "-o", "x.png", "--output", "y.png"}, misuse("-o is given twice")},
        MisuseCase{"output_given_twice_attached", {a_bin, "-ox.png", "--output=y.png"},
                   misuse("-o is given twice")},
        MisuseCase{"unknown_option", {"-q", a_bin}, misuse("unknown option -q")},
        MisuseCase{"unknown_option_with_more", {"-qo", a_bin}, misuse("unknown option -q")},
        MisuseCase{"unknown_long_option", {"--scale-all=2", a_bin}, misuse("unknown option --scale-all=2")},
        MisuseCase{"help_takes_no_value", {"--help=all"}, misuse("unknown option --help=all")},
        // An option's fault is told whatever the count of inputs.
        MisuseCase{"unknown_option_alone", {"-q"}, misuse("unknown option -q")},
        MisuseCase{"fault_before_two_inputs_for_one_output", {"-o", "x.png", a_bin, "b.bin", "--scale=0"},
                   scale_fault}),
    [](const auto& info) { return std::string(info.param.name); });

struct WriteFailureCase {
    const char* name;
    std::size_t file_size;
    // Kept as text because it goes onto the command line as it is.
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
    // The last argument limits how large a file the tool may write, in bytes; with 0 the first
    // data to reach the file fails.
    const ToolRun run = run_kelmu2png(dir, {"--scale", c.scale, "font.bin"}, 0);
    EXPECT_EQ(run.status, 1);
    // The announcement comes before the write is known to succeed, so it stands on standard output
    // even though the image is gone.
    EXPECT_EQ(run.out, "Writing font.png\n");
    EXPECT_EQ(run.err, "  Error: Cannot write font.png: File too large.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "font.png"));
}

// The two ends of the range: an A image at scale 1 is 273 pixels wide, a J image at scale 8 has 94
// * 129 + 1 = 12127.
INSTANTIATE_TEST_SUITE_P(Sizes, WriteFailureTest,
                         ::testing::Values(WriteFailureCase{"a_file", a_file_size, "1"},
                                           WriteFailureCase{"j_file", j_file_size, "8"}),
                         [](const auto& info) { return std::string(info.param.name); });

using SeveralWriteFailureTest = ScratchTest;

// Writing fails only once the disk does: the images drawn before stay, the
// one that failed goes, and the run stops there.
TEST_F(SeveralWriteFailureTest, KeepsTheImagesBeforeAndStops)
{
    // The limit of 100000 bytes below lies between the two image sizes, so the order matters:
    // a.bin fits, j.bin fails, and b.bin would fit if the run went on.
    write_file(dir / "a.bin", std::vector<std::uint8_t>(a_file_size));
    write_file(dir / "j.bin", std::vector<std::uint8_t>(j_file_size));
    write_file(dir / "b.bin", std::vector<std::uint8_t>(a_file_size));
    // At scale 8 a blank A image takes some 10 KB, a blank J image half a megabyte.
    const ToolRun run = run_kelmu2png(dir, {"--scale", "8", "a.bin", "j.bin", "b.bin"}, 100000);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Writing a.png\nWriting j.png\n");
    EXPECT_EQ(run.err, "  Error: Cannot write j.png: File too large.\n");
    // At scale 8 a cell takes 16 * 8 + 1 = 129 pixels, so the width is 2065. Reading the image
    // back shows that it was finished, not merely left there.
    EXPECT_EQ(read_png(dir / "a.png").width, 16 * (16 * 8 + 1) + 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "j.png"));
    // It was not announced either, so the run ended at the failure and did not go on to the next
    // input.
    EXPECT_FALSE(std::filesystem::exists(dir / "b.png"));
}

}  // namespace
