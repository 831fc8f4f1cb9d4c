#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class KelmuKind { a, j };

struct KelmuFile {
    KelmuKind kind;
    std::vector<std::uint8_t> bytes;
};

// Throws PreviewError if the file cannot be read or has neither accepted size.
KelmuFile read_kelmu_file(const std::string& path);
