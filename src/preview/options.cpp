/*
 * Supplies the usage text and turns the arguments into Options in one pass from left to right.
 * Rules that need the whole line, at least one input and no more than one with -o, are checked
 * after that pass. --help and --version end it at once, so later arguments go unchecked, while a
 * fault ahead of them is still thrown.
 */
#include "options.h"

#include <charconv>

#include "cell_layout.h"
#include "preview_error.h"
#include "sheet.h"

// The sizes and column counts follow the layout constants, but the scale's range and default are
// typed out here: change them together with parse_scale and Options.
std::string usage_text()
{
    const auto n = [](auto value) { return std::to_string(value); };
    return "Usage: kelmu2png [--scale N] FILE.bin...\n"
           "       kelmu2png [--scale N] -o OUT.png FILE.bin\n"
           "\n"
           "Draws the cells of each kelmu A file (" + n(a_file_bytes) + " bytes; " +
           n(a_sheet_columns) + " cells a row in code\n"
           "order, 0x20..0x7F then 0xA1..0xDF) or J file (" + n(j_file_bytes) + " bytes; the " +
           n(jis_grid_side) + " x " + n(jis_grid_side) + "\n"
           "grid, row j1, column j2) as a PNG: FILE.bin goes to FILE.png. An existing\n"
           "file is replaced only if it is a PNG image, and nothing is written unless\n"
           "every input can be read and every output replaced.\n"
           "\n"
           "  -o, --output OUT.png  write the one input's image to OUT.png\n"
           "  --scale N             draw each pixel as N x N, N from 1 to 8 (default 2)\n"
           "  --help                print this text\n"
           "  --version             print the version\n"
           "\n"
           "Colours: set pixels #000000; the advance columns #DDEEFF; the rest of\n"
           "a cell #FFFFFF; the 1-pixel grid lines and the unused slot #999999.\n";
}

namespace {

// from_chars skips no spaces and takes no plus sign, and it reports an overflow as an error. So
// "4" gives 4, "4x" fails because it stops before the end, and "9" fails the range.
int parse_scale(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end || value < 1 || value > 8)
        throw PreviewError("--scale takes an integer from 1 to 8, not \"" + text + "\".");
    return value;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args)
{
    Options options;
    std::string output_option;  // as the user spelled it, for the messages
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help") {
            options.help = true;
            return options;
        }
        if (arg == "--version") {
            options.version = true;
            return options;
        }
        if (arg == "--scale") {
            if (i + 1 == args.size()) throw PreviewError("--scale needs a value from 1 to 8.");
            // Stepping i past the value keeps it from being read as an input. A repeated --scale
            // replaces the earlier one.
            options.scale = parse_scale(args[++i]);
        } else if (arg == "-o" || arg == "--output") {
            // A spelling already stored here is the sign that an output option came before.
            if (!output_option.empty())
                throw UsageError("The output is given twice, the second time with " + arg + ".");
            if (i + 1 == args.size()) throw UsageError(arg + " needs a file name.");
            output_option = arg;
            // The next argument is taken whatever it looks like, so "-o -x.png" names the file
            // -x.png.
            options.output = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short for this branch and counts as a file name. "--" does land
            // here, so an input that starts with a dash has to be spelled like ./-x.bin.
            throw UsageError("Unknown option " + arg + ".");
        } else {
            options.inputs.push_back(arg);
        }
    }
    if (options.inputs.empty()) throw UsageError("Give at least one input file.");
    // One image cannot show several files, and picking one of them would
    // leave the user guessing which.
    if (!output_option.empty() && options.inputs.size() > 1)
        throw UsageError(output_option + " takes one input file, not " +
                         std::to_string(options.inputs.size()) + ".");
    return options;
}
