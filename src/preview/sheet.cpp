/*
 * Arranges a file's fixed-size cells in a grid and rasterises it one image row at a time. The
 * file's kind picks the column count, and the row count follows from it. Width, height and row
 * rendering share one cell pitch, so their formulas must change together.
 */
#include "sheet.h"

#include <algorithm>

#include "cell_layout.h"
#include "palette.h"

Sheet layout_sheet(const KelmuFile& file, int scale)
{
    const int count = static_cast<int>(file.bytes.size() / cell_size);
    const int columns = file.kind == KelmuKind::a ? a_sheet_columns : jis_grid_side;
    // Rounds up to a whole row: 17 cells in 16 columns give (17 + 15) / 16 = 2. The sheet only
    // views the bytes, which must outlive it.
    return {file.bytes, count, columns, (count + columns - 1) / columns, scale};
}

int sheet_width(const Sheet& sheet)
{
    return sheet.columns * (cell_columns * sheet.scale + 1) + 1;
}

int sheet_height(const Sheet& sheet)
{
    return sheet.rows * (cell_rows * sheet.scale + 1) + 1;
}

void render_row(const Sheet& sheet, int y, std::span<std::uint8_t> out)
{
    const int pitch_x = cell_columns * sheet.scale + 1;
    const int pitch_y = cell_rows * sheet.scale + 1;
    std::fill(out.begin(), out.end(), grid_index);
    if (y % pitch_y == 0) return;

    const int sheet_row = y / pitch_y;
    // The - 1 skips the grid line: at scale 2, remainders 1 and 2 both give pixel row 0.
    const int pixel_row = (y % pitch_y - 1) / sheet.scale;
    for (int column = 0; column < sheet.columns; ++column) {
        const int cell = sheet_row * sheet.columns + column;
        if (cell >= sheet.cell_count) break;  // the unused slots stay grid-coloured
        const std::uint8_t* bytes = &sheet.cells[static_cast<std::size_t>(cell) * cell_size];
        const int advance = bytes[0];
        const std::uint8_t* row = bytes + cell_row_offset(pixel_row);
        // Low byte first; the leftmost pixel is bit cell_columns - 1.
        const unsigned word = row[0] | row[1] << 8;
        auto pixel = out.begin() + column * pitch_x + 1;
        for (int x = 0; x < cell_columns; ++x, pixel += sheet.scale) {
            const std::uint8_t index = (word >> (cell_columns - 1 - x) & 1) ? ink_index
                                       : x < advance           ? advance_index
                                                               : background_index;
            std::fill_n(pixel, sheet.scale, index);
        }
    }
}
