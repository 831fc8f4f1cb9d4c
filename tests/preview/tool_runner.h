#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ToolRun {
    int status;  // exit status, or -1 if killed by a signal
    std::string out;
    std::string err;
};

inline constexpr long no_size_limit = -1;

// Runs the built kelmu2png in dir. A size limit (bytes) makes writes past it
// fail with EFBIG, to provoke a write error part-way through the PNG.
ToolRun run_kelmu2png(const std::filesystem::path& dir, const std::vector<std::string>& args,
                      long file_size_limit = no_size_limit);
