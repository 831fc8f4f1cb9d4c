#pragma once

#include <string>
#include <vector>

struct Options {
    bool help = false;
    int scale = 2;
    std::string input;
    std::string output;
};

extern const char* const usage_text;

// Throws UsageError for a malformed command line, PreviewError for a bad --scale.
Options parse_options(const std::vector<std::string>& args);
