/*
 * Turns the command line into an Options value and builds the usage, help and version texts;
 * nothing here prints or exits. parse_options walks the arguments once, resolves an option to its
 * index in value_options and passes the value to take_value, which stores it or returns the
 * fault's text. A fault goes through misuse into a fresh Options, which usage_lines later turns
 * into text. The action becomes convert only at the very end, after the checks that span several
 * arguments.
 */
#include "driver/options.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "cells/file_name.h"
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
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 is the joining space. An empty line takes a word of whatever length, so one longer
        // than width stands alone, uncut. The indent is not counted: width 74 after two spaces
        // gives lines of up to 76 characters.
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
    // The kinds are filled in from the table at each call, but the size limits and option names
    // are plain text here and must be changed together with parse_sizes and value_options.
    return "ttf2kelmu version 1.0 - Convert embedded bitmap data of TrueType font to kelmu font\n"
           "usage:  ttf2kelmu [-d DIR] [-n NAME] [-a FONT2] [-s SIZES] file.ttf\n"
           "\n"
           "Reads one font, of any of these kinds, told by its content:\n" +
           wrapped(font_kind_names() + ", or any of them gzip-compressed", "  ", 74) +
           "and writes the A and J kelmu files of every strike no taller than 15 pixels.\n"
           "\n"
           "  -d DIR, --output-dir DIR  write the files into DIR, which must exist\n"
           "                            (default: the current folder)\n"
           "  -n NAME, --name NAME      begin the files' names with NAME in place of the\n"
           "                            font's name: NAME12x12A.bin and so on\n"
           "  -a FONT2, --ank FONT2     take every A file's cells from FONT2's strike of\n"
           "                            the same cell height (the A half of a pair)\n"
           "  -s SIZES, --size SIZES    draw the font's outlines at these pixel sizes in\n"
           "                            place of its bitmaps: whole sizes from 4 to 64,\n"
           "                            comma-separated, each once (e.g. -s 10,12,14)\n"
           "  --hinting font|auto|none  with -s: hint the glyphs by the font's own\n"
           "                            instructions (default), by FreeType's\n"
           "                            auto-hinter, or not at all\n"
           "  -h, --help                print this text and exit\n"
           "  -V, --version             print the version and exit\n"
           "  --                        end of options: a font named -x is then just -x\n";
}

const char* const version_text = "ttf2kelmu 1.0\n";

namespace {

// An option that takes a value, by its spellings and the fault of a missing
// or wrong one.
struct ValueOption {
    char short_name;        // '\0': long form only
    const char* long_name;  // after "--"
    const char* needs;
};

// A row's index is its identity in parse_options and take_value. A new row with a short letter
// also needs its own case in take_value, or its value would be read as a hinting mode.
constexpr ValueOption value_options[] = {
    {'d', "output-dir", "-d needs a folder"},
    {'a', "ank", "-a needs a font"},
    {'s', "size", "-s takes sizes from 4 to 64, comma-separated, each once"},
    {'n', "name", "-n needs a name"},
    {'\0', "hinting", "--hinting takes font, auto or none"},
};
// Must stay the index of the "hinting" row above; moving rows without changing it would tie the
// "needs -s" check to another option.
constexpr int hinting_option = 4;
constexpr int value_option_count = sizeof value_options / sizeof value_options[0];

// The option as faults name it: its short form where it has one, whichever
// spelling was given.
std::string option_name(const ValueOption& option)
{
    // A fault about --output-dir therefore says -d, while hinting, with no short form, says
    // --hinting.
    return option.short_name ? std::string{'-', option.short_name} : std::string("--") + option.long_name;
}

// Decimal digits without sign or leading zero, 4 to 64, each once.
bool parse_sizes(const std::string& text, std::vector<int>& sizes)
{
    std::size_t at = 0;
    while (true) {
        std::size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        // A trailing comma is refused here: "10," leaves at equal to the text's size after the
        // first entry, and the next entry is empty.
        const std::string entry = text.substr(at, end - at);
        // Three digits are already past 64, so no longer entry can overflow.
        if (entry.empty() || entry.size() > 2 || entry[0] == '0') return false;
        int size = 0;
        for (const char digit : entry) {
            if (digit < '0' || digit > '9') return false;
            size = size * 10 + (digit - '0');
        }
        if (size < 4 || size > 64) return false;
        // On a refusal the sizes before it stay in the vector; that does no harm, as parse_options
        // then returns a fresh Options.
        for (const int named : sizes)
            if (named == size) return false;
        sizes.push_back(size);
        if (end == text.size()) return true;
        at = end + 1;
    }
}

// The value of an option, given or not; the fault, or empty where it is right.
std::string take_value(Options& options, int which, const char* value)
{
    const ValueOption& option = value_options[which];
    // Null means the option was the last argument; an empty string comes from "--name=" or an
    // empty argument.
    if (!value || *value == '\0') return option.needs;
    const std::string text = value;
    switch (option.short_name) {
    case 'd':
        options.output_dir = text;
        return "";
    case 'a':
        options.ank_font = text;
        return "";
    case 's':
        return parse_sizes(text, options.sizes) ? "" : option.needs;
    case 'n': {
        // A trial run only: it shows whether any byte of the name can stand in a file name. The
        // text is stored as given, not as filtered.
        PrefixBuffer prefix;
        set_prefix_text(prefix, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        if (prefix.text[0] == '\0') return option.needs;
        options.name = text;
        return "";
    }
    // The row without a short letter lands here, which is --hinting.
    default:
        if (text == "font") {
            options.hinting = Options::Hinting::font;
        } else if (text == "auto") {
            options.hinting = Options::Hinting::autohint;
        } else if (text == "none") {
            options.hinting = Options::Hinting::none;
        } else {
            return option.needs;
        }
        return "";
    }
}

// Starts from a new Options, so values taken before the fault are dropped.
Options misuse(std::string fault)
{
    Options options;
    options.fault = std::move(fault);
    return options;
}

}  // namespace

std::string usage_lines(const Options& misuse)
{
    std::string lines = usage_text;
    // An empty fault, as for a wrong number of fonts, leaves the usage text alone.
    if (!misuse.fault.empty()) lines += "  " + misuse.fault + "; ttf2kelmu --help lists the options\n";
    return lines;
}

// As GNU's getopt reads them: a value attached (-dOUT, --name=NAME) or the
// next argument, whatever it looks like; options anywhere before "--".
Options parse_options(int argc, char** argv)
{
    Options options;
    bool given[value_option_count] = {};
    int fonts = 0;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone "-" counts as a font name, and so does an empty argument, whose first character
        // is already not '-'.
        if (options_end || arg[0] != '-' || arg[1] == '\0') {
            // Too many fonts is told only once every option has been judged.
            if (++fonts == 1) options.font = arg;
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            options_end = true;
            continue;
        }
        int which = -1;
        const char* value = nullptr;
        if (arg[1] == '-') {
            // Splits at the first '=', so "--name=A=B" gives the value "A=B".
            const char* equals = std::strchr(arg, '=');
            const std::string name = equals ? std::string(arg + 2, equals) : std::string(arg + 2);
            // Help and version return at once: a fault earlier on the line wins over them, one
            // later is not seen. With "=value" attached they fall through to the unknown options.
            if (!equals && name == "help") {
                options.action = Options::Action::help;
                return options;
            }
            if (!equals && name == "version") {
                options.action = Options::Action::version;
                return options;
            }
            // Long names must match in full; a shortened "--out" is unknown.
            for (int k = 0; k < value_option_count; ++k)
                if (name == value_options[k].long_name) which = k;
            if (which < 0) return misuse(std::string("unknown option ") + arg);
            if (equals) {
                value = equals + 1;
            } else if (i + 1 < argc) {
                value = argv[++i];
            }
        } else {
            // Short options may share one argument (-hV), up to the first
            // that takes a value: the rest of the argument is that value.
            for (const char* letter = arg + 1; *letter && which < 0; ++letter) {
                // Setting which ends the loop, so letters after a value option are not read as
                // options: "-dhV" is the folder "hV".
                if (*letter == 'h') {
                    options.action = Options::Action::help;
                    return options;
                }
                if (*letter == 'V') {
                    options.action = Options::Action::version;
                    return options;
                }
                for (int k = 0; k < value_option_count; ++k)
                    if (value_options[k].short_name == *letter) which = k;
                if (which < 0) {
                    // A byte of a longer character is no option of its own.
                    const unsigned char byte = static_cast<unsigned char>(*letter);
                    // From 0x80 up the rest of the argument is shown, so that a character of
                    // several bytes is not cut in the message.
                    return misuse("unknown option -" + (byte < 0x80 ? std::string(1, *letter) : std::string(letter)));
                }
                if (letter[1] != '\0') {
                    // Unlike the long form, an '=' here belongs to the value: "-n=X" gives "=X".
                    value = letter + 1;
                } else if (i + 1 < argc) {
                    value = argv[++i];
                }
            }
        }
        // Both spellings share one index, so -d with --output-dir is also twice. Past this point
        // which is a valid index, as both branches return when nothing matches.
        if (given[which]) return misuse(option_name(value_options[which]) + " is given twice");
        given[which] = true;
        if (std::string fault = take_value(options, which, value); !fault.empty()) return misuse(fault);
    }
    // Judged after the loop because -s may come after --hinting.
    if (given[hinting_option] && options.sizes.empty()) return misuse("--hinting needs -s");
    if (fonts != 1) return misuse("");
    options.action = Options::Action::convert;
    return options;
}
