/*
 * Turns the command line into an Options value and builds the help text. parse_options walks the
 * arguments once, left to right, and returns at the first misuse or the first request for help or
 * the version. Only a walk that reaches the end with exactly one font sets the convert action. The
 * help text takes its list of kinds from the font kind table, wrapped to fit.
 */
#include "driver/options.h"

#include <cstring>

#include "driver/font_kinds.h"

const char* const usage_text =
    "ttf2kelmu version 1.0 - Convert embedded bitmap data of TrueType font to kelmu font\n"
    "usage:  ttf2kelmu file.ttf\n";

namespace {

// Words joined into lines of at most width characters, each after indent.
std::string wrapped(const std::string& text, const char* indent, std::size_t width)
{
    std::string out, line;
    std::size_t at = 0;
    while (at < text.size()) {
        // The last word has no space after it and runs to the end of the text; at then passes the
        // size and the loop stops.
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 is the joining space. The indent is not counted, so width 74 with two spaces gives
        // lines of up to 76 columns; a word longer than width gets a line of its own, uncut.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    if (!line.empty()) out += indent + line + "\n";
    return out;
}

}  // namespace

std::string help_text()
{
    return "ttf2kelmu version 1.0 - Convert embedded bitmap data of TrueType font to kelmu font\n"
           "usage:  ttf2kelmu [-d DIR] [-a FONT2] file.ttf\n"
           "\n"
           "Reads one font, of any of these kinds, told by its content:\n" +
           wrapped(font_kind_names() + ", or any of them gzip-compressed", "  ", 74) +
           "and writes the A and J kelmu files of every strike no taller than 15 pixels.\n"
           "\n"
           "  -d DIR, --output-dir DIR  write the files into DIR, which must exist\n"
           "                            (default: the current folder)\n"
           "  -a FONT2, --ank FONT2     take every A file's cells from FONT2's strike of\n"
           "                            the same cell height (the A half of a pair)\n"
           "  -h, --help                print this text and exit\n"
           "  -V, --version             print the version and exit\n"
           "  --                        end of options: a font named -x is then just -x\n";
}

const char* const version_text = "ttf2kelmu 1.0\n";

Options parse_options(int argc, char** argv)
{
    Options options;
    Options misuse;  // the usage, whatever came before
    bool have_font = false;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone "-" or an empty argument counts as a font name, as does everything after "--", a
        // second "--" included.
        if (!options_end && arg[0] == '-' && arg[1] != '\0') {
            if (std::strcmp(arg, "--") == 0) {
                options_end = true;
            } else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
                options.action = Options::Action::help;
                // Arguments after this one are not looked at, but a misuse before it has already
                // returned.
                return options;
            } else if (std::strcmp(arg, "-V") == 0 || std::strcmp(arg, "--version") == 0) {
                options.action = Options::Action::version;
                return options;
            } else if (std::strcmp(arg, "-d") == 0 || std::strcmp(arg, "--output-dir") == 0) {
                // A folder already set means the option came twice, in either spelling. This test
                // relies on an empty value being refused, since an empty string stands for "not
                // given".
                if (i + 1 == argc || !options.output_dir.empty()) return misuse;
                // The next argument is taken whatever it looks like: "-d -h" names a folder "-h".
                options.output_dir = argv[++i];
                if (options.output_dir.empty()) return misuse;
            } else if (std::strncmp(arg, "--output-dir=", 13) == 0) {
                if (!options.output_dir.empty() || arg[13] == '\0') return misuse;
                // 13 is the length of "--output-dir=", so "--output-dir=out" leaves "out".
                options.output_dir = arg + 13;
            } else if (std::strcmp(arg, "-a") == 0 || std::strcmp(arg, "--ank") == 0) {
                if (i + 1 == argc || !options.ank_font.empty()) return misuse;
                options.ank_font = argv[++i];
                if (options.ank_font.empty()) return misuse;
            } else if (std::strncmp(arg, "--ank=", 6) == 0) {
                if (!options.ank_font.empty() || arg[6] == '\0') return misuse;
                options.ank_font = arg + 6;
            } else {
                return misuse;
            }
            continue;
        }
        // A second font is refused, though options may still follow the first.
        if (have_font) return misuse;
        options.font = arg;
        have_font = true;
    }
    if (!have_font) return misuse;
    options.action = Options::Action::convert;
    return options;
}
