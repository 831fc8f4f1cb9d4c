#pragma once

#include <string>
#include <vector>

// What the command line asks for.
struct Options {
    enum class Action { convert, help, version, usage } action = Action::usage;
    std::string font;
    std::string output_dir;  // empty: the current folder
    std::string ank_font;    // -a: the font whose A cells the A files take; empty: none
    std::string name;        // -n: the file names' prefix in place of the font's; empty: the font's
    std::vector<int> sizes;  // -s: the pixel sizes to draw the outlines at, in the order given; empty: none
    // --hinting: how outline glyphs are hinted (only with sizes).
    enum class Hinting { font, autohint, none } hinting = Hinting::font;
    // With Action::usage: what is wrong in the options, e.g. "-d needs a
    // folder"; empty where only the count of fonts is wrong.
    std::string fault;
};

Options parse_options(int argc, char** argv);

// The two lines a wrong command line gets on standard error.
extern const char* const usage_text;
// The usage, then the line naming the fault, if there is one.
std::string usage_lines(const Options& misuse);
// --help: the same, the kinds of font read, then a line per option.
std::string help_text();
extern const char* const version_text;
