#pragma once

#include <string>
#include <vector>

struct Options {
    bool help = false;
    bool version = false;
    int scale = 2;
    std::vector<std::string> inputs;
    std::string output;  // given with -o; empty when each input names its own
};

// --help: the two usage lines, what the tool does, its options.
std::string usage_text();
// A malformed command line: the two usage lines, then the line naming the
// fault where there is one.
std::string misuse_text(const std::string& fault);

// Throws UsageError for a malformed command line: the fault, or empty where
// no input is given and the options are right.
Options parse_options(const std::vector<std::string>& args);
