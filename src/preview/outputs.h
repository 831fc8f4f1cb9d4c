#pragma once

#include <string>
#include <vector>

#include "kelmu_file.h"

struct Drawing {
    std::string input;
    std::string output;
    KelmuFile file;
};

// Reads every input and settles every output before anything is written, so
// that a refusal leaves the disk as it was. Throws PreviewError at the first
// input that cannot be read or output that must not be written.
std::vector<Drawing> plan_drawings(const std::vector<std::string>& inputs, const std::string& output);
