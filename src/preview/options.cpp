#include "options.h"

#include <charconv>
#include <filesystem>

#include "preview_error.h"

const char* const usage_text =
    "Usage: kelmu2png [--scale N] FILE.bin [OUT.png]\n"
    "\n"
    "Draws the cells of a kelmu A file (5088 bytes; 16 cells a row in code\n"
    "order, 0x20..0x7F then 0xA1..0xDF) or J file (282752 bytes; the 94 x 94\n"
    "grid, row j1, column j2) as a PNG. OUT.png defaults to FILE.bin with its\n"
    "extension replaced by .png.\n"
    "\n"
    "  --scale N   draw each pixel as N x N, N from 1 to 8 (default 2)\n"
    "  --help      print this text\n"
    "\n"
    "Colours: set pixels #000000; the advance columns #DDEEFF; the rest of\n"
    "a cell #FFFFFF; the 1-pixel grid lines and the unused slot #999999.\n";

namespace {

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
    std::vector<std::string> names;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help") {
            options.help = true;
            return options;
        }
        if (arg == "--scale") {
            if (i + 1 == args.size()) throw PreviewError("--scale needs a value from 1 to 8.");
            options.scale = parse_scale(args[++i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError("Unknown option " + arg + ".");
        } else {
            names.push_back(arg);
        }
    }
    if (names.empty() || names.size() > 2)
        throw UsageError("Give one input file and at most one output file.");
    options.input = names[0];
    options.output = names.size() == 2
                         ? names[1]
                         : std::filesystem::path(names[0]).replace_extension(".png").string();
    return options;
}
