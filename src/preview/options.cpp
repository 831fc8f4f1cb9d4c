/*
 * Builds the help and misuse texts and reads the command line in one pass from left to right. Each
 * argument is an input, the end marker or an option; an option first finds its value, then a
 * shared tail refuses repeats and missing values before storing it. Help and version return at
 * once, so a fault before them still throws but one after them is never met. Checks that need the
 * whole line wait for the loop to end.
 */
#include "options.h"

#include <charconv>
#include <optional>

#include "cell_layout.h"
#include "preview_error.h"
#include "sheet.h"

namespace {

const char* const usage_lines =
    "Usage: kelmu2png [--scale N] FILE.bin...\n"
    "       kelmu2png [--scale N] -o OUT.png FILE.bin\n";

}  // namespace

std::string usage_text()
{
    // File sizes and grid counts are formatted from shared names, so the help follows them; the
    // scale range, its default and the colours are plain text to be kept in step by hand.
    const auto n = [](auto value) { return std::to_string(value); };
    return std::string(usage_lines) +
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
           "  -h, --help            print this text\n"
           "  -V, --version         print the version\n"
           "  --                    end of options: a file named -x is then just -x\n"
           "\n"
           "Colours: set pixels #000000; the advance columns #DDEEFF; the rest of\n"
           "a cell #FFFFFF; the 1-pixel grid lines and the unused slot #999999.\n";
}

std::string misuse_text(const std::string& fault)
{
    std::string text = usage_lines;
    if (!fault.empty()) text += "  " + fault + "; kelmu2png --help lists the options\n";
    return text;
}

namespace {

const char* const scale_fault = "--scale takes a whole number from 1 to 8";

int parse_scale(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Trailing text is refused because stop falls short of end: "3x" reads 3 and stops at the x.
    // "03" passes as 3, "-1" parses but fails the range, and a number too big for int comes back
    // in error.
    if (text.empty() || text[0] == '+' || error != std::errc{} || stop != end || value < 1 || value > 8)
        throw UsageError(scale_fault);
    return value;
}

}  // namespace

// As ttf2kelmu reads its options, after GNU's getopt: a value attached
// (-oOUT.png, --scale=3) or the next argument; options anywhere before "--".
Options parse_options(const std::vector<std::string>& args)
{
    Options options;
    bool scale_given = false, output_given = false;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument count as inputs, and so does a second "--" after the
        // first.
        if (options_end || arg.size() < 2 || arg[0] != '-') {
            options.inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        // Only a peek: i moves on where the value is used. The argument is taken whatever it looks
        // like, so "-o --scale" names the output "--scale".
        const std::optional<std::string> next =
            i + 1 < args.size() ? std::optional<std::string>(args[i + 1]) : std::nullopt;
        std::optional<std::string> value;
        bool scale = false;
        if (arg[1] == '-') {
            const std::size_t equals = arg.find('=');
            // Without '=' equals is npos and the name is the whole argument.
            const std::string name = arg.substr(0, equals);
            if (equals == std::string::npos && name == "--help") {
                options.help = true;
                return options;
            }
            if (equals == std::string::npos && name == "--version") {
                options.version = true;
                return options;
            }
            if (name == "--scale") {
                scale = true;
            } else if (name != "--output") {
                throw UsageError("unknown option " + arg);
            }
            if (equals != std::string::npos) {
                // "--scale=" gives an empty value, not a missing one, so the next argument is left
                // alone and parse_scale refuses the empty text.
                value = arg.substr(equals + 1);
            } else if (next) {
                value = *next;
                ++i;
            }
        } else {
            // -h and -V may share an argument (-hV); -o takes the rest of its
            // argument, or the next.
            std::size_t at = 1;
            // Any letter but o returns or throws, so at is still 1 when the loop ends.
            for (; at < arg.size() && arg[at] != 'o'; ++at) {
                if (arg[at] == 'h' || arg[at] == 'V') {
                    (arg[at] == 'h' ? options.help : options.version) = true;
                    return options;
                }
                const unsigned char byte = static_cast<unsigned char>(arg[at]);
                // A byte from 0x80 up may begin a multi-byte character, so the rest is quoted
                // whole instead of being cut inside it.
                throw UsageError("unknown option -" + (byte < 0x80 ? arg.substr(at, 1) : arg.substr(at)));
            }
            if (at + 1 < arg.size()) {
                value = arg.substr(at + 1);
            } else if (next) {
                value = *next;
                ++i;
            }
        }
        if (scale) {
            // A flag is needed because an explicit "--scale 2" leaves the same value as the
            // default.
            if (scale_given) throw UsageError("--scale is given twice");
            scale_given = true;
            if (!value) throw UsageError(scale_fault);
            options.scale = parse_scale(*value);
        } else {
            if (output_given) throw UsageError("-o is given twice");
            output_given = true;
            // An empty name would read as no -o at all, since an empty output means each input
            // names its own.
            if (!value || value->empty()) throw UsageError("-o needs a file name");
            options.output = *value;
        }
    }
    if (options.inputs.empty()) throw UsageError("");
    // One image cannot show several files, and picking one of them would
    // leave the user guessing which.
    if (output_given && options.inputs.size() > 1)
        throw UsageError("-o takes one input file, not " + std::to_string(options.inputs.size()));
    return options;
}
