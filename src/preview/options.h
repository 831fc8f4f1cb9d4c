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

std::string usage_text();

// Throws UsageError for a malformed command line, PreviewError for a bad --scale.
Options parse_options(const std::vector<std::string>& args);
