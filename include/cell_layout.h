#pragma once

#include <cstddef>
#include <cstdint>

// The kelmu cell, as both programs read and write it: a little-endian 16-bit
// header (the advance in its low byte), then 15 rows of 16 pixels, each a
// little-endian word with the leftmost pixel in its most significant bit.
inline constexpr int cell_columns = 16;
inline constexpr int cell_rows = 15;
inline constexpr int cell_header_bytes = 2;
inline constexpr int cell_row_bytes = 2;
inline constexpr int cell_size = cell_header_bytes + cell_rows * cell_row_bytes;
static_assert(cell_size == 32);

// Where row r of a cell starts.
constexpr int cell_row_offset(int r) { return cell_header_bytes + cell_row_bytes * r; }

// The A file: single bytes 0x20-0x7F, then 0xA1-0xDF. The J file: the 94 x 94
// JIS X 0208 grid, row by row. Neither has a header.
inline constexpr int a_file_cells = 0x60 + (0xDF - 0xA1 + 1);
inline constexpr int jis_grid_side = 94;
inline constexpr int j_file_cells = jis_grid_side * jis_grid_side;
inline constexpr int strike_cells = a_file_cells + j_file_cells;
inline constexpr std::size_t a_file_bytes = std::size_t(a_file_cells) * cell_size;
inline constexpr std::size_t j_file_bytes = std::size_t(j_file_cells) * cell_size;
static_assert(a_file_cells == 159 && a_file_bytes == 5088 && j_file_bytes == 282752);
