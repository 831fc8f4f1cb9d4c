#pragma once

#include <cstdint>
#include <span>

#include "kelmu_file.h"

inline constexpr int cell_pixel_columns = 16;
inline constexpr int cell_pixel_rows = 15;

// The cells laid out in a grid, each framed by 1-pixel lines:
// width = columns * (16 * scale + 1) + 1, height = rows * (15 * scale + 1) + 1.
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
