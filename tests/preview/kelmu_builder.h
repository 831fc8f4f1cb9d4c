#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

// Builds kelmu files for the tests, independently of the program's reader.
inline constexpr std::size_t a_file_size = 5088;
inline constexpr std::size_t j_file_size = 282752;

struct RowWord {
    int row;
    std::uint16_t word;
};

void put_cell(std::vector<std::uint8_t>& file, int cell, int advance,
              const std::vector<RowWord>& rows);

// The A file's cell index of a code in 0x20..0x7F or 0xA1..0xDF.
int a_cell_of(int code);

// The J file's cell index of the JIS row j1 and column j2.
int j_cell_of(int j1, int j2);

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
