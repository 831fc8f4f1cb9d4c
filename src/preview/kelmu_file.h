#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::size_t cell_bytes = 32;
inline constexpr std::size_t a_file_cells = 159;
inline constexpr std::size_t j_file_cells = 94 * 94;

enum class KelmuKind { a, j };

struct KelmuFile {
    KelmuKind kind;
    std::vector<std::uint8_t> bytes;
};

// Throws PreviewError if the file cannot be read or has neither accepted size.
KelmuFile read_kelmu_file(const std::string& path);
