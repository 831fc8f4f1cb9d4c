#pragma once

#include <string>

// What the command line asks for.
struct Options {
    enum class Action { convert, help, version, usage } action = Action::usage;
    std::string font;
    std::string output_dir;  // empty: the current folder
    std::string ank_font;    // -a: the font whose A cells the A files take; empty: none
};

Options parse_options(int argc, char** argv);

// The two lines a wrong command line gets on standard error.
extern const char* const usage_text;
// --help: the same, the kinds of font read, then a line per option.
std::string help_text();
extern const char* const version_text;
