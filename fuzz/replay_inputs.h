#pragma once

// The inputs a replayer of a fuzz target goes over, and their bytes: the
// same for every target, so that each replays its corpus alike.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

// Appends path, or the regular files in it in name order where it is a
// directory.
inline void add_replay_inputs(const std::filesystem::path& path, std::vector<std::filesystem::path>& inputs)
{
    if (std::filesystem::is_directory(path)) {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.is_regular_file()) found.push_back(std::filesystem::absolute(entry.path()));
        std::sort(found.begin(), found.end());
        inputs.insert(inputs.end(), found.begin(), found.end());
    } else {
        inputs.push_back(std::filesystem::absolute(path));
    }
}

// The whole file; a file that cannot be read ends the replay, which has
// nothing to say of an input it never saw.
inline std::vector<std::uint8_t> read_replay_input(const std::filesystem::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        std::perror(path.c_str());
        std::abort();
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    if (std::ferror(file)) {
        std::perror(path.c_str());
        std::abort();
    }
    std::fclose(file);
    return bytes;
}
