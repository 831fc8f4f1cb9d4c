#pragma once

#include <cstdint>
#include <span>

#include "kelmu_file.h"

// Sixteen to a row puts 0x20, 0x30 ... 0x70 at the start of a row, as in a
// code chart; the half-width katakana follow 0x7F without a gap.
inline constexpr int a_sheet_columns = 16;

// The cells laid out in a grid, each framed by 1-pixel lines:
// width = columns * (cell_columns * scale + 1) + 1,
// height = rows * (cell_rows * scale + 1) + 1.
struct Sheet {
    std::span<const std::uint8_t> cells;
    int cell_count;
    int columns;
    int rows;
    int scale;
};

Sheet layout_sheet(const KelmuFile& file, int scale);
int sheet_width(const Sheet& sheet);
int sheet_height(const Sheet& sheet);

// Fills out (sheet_width entries) with the palette indices of image row y.
void render_row(const Sheet& sheet, int y, std::span<std::uint8_t> out);
