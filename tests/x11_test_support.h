/*
 * Helpers that give tests two independent routes to a cell. One reads font bytes through
 * read_fonts and composes the strike into cells; the other draws a glyph's picture straight into a
 * cell. The index helpers turn character codes into positions in the composed vector, A cells
 * first.
 */
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "cell_layout.h"
#include "cells/cell.h"
#include "cells/file_name.h"
#include "pipeline/strike_source.h"
#include "support/font_image_of.h"
#include "driver/read_fonts.h"
#include "driver/run.h"
#include "x11/x11_strikes.h"
#include "x11_builder.h"

// A font read as the run reads it, its strike composed.
struct ReadX11 {
    FontStrikes strikes;
    std::string prefix;
    std::string kind;
    std::vector<Cell> cells;  // the A file's, then the J file's
};

inline std::vector<Cell> compose_strike(const StrikeSource& strike)
{
    std::vector<Cell> cells(strike_cells);
    const CellComposer composer = strike.start();
    int complete = 0;
    composer(cells, 0, complete);
    return cells;
}

inline ReadX11 read_x11(const Bytes& bytes)
{
    ReadX11 r;
    read_fonts(font_image(bytes), {[&](const std::string& line) {
                                       // Only the first line is kept; the added newline makes kind
                                       // non-empty even if that line was empty.
                                       if (r.kind.empty()) r.kind = line + "\n";
                                   },
                                   [&](const FontStrikes& strikes, const PrefixBuffer& prefix) {
                                       r.strikes = strikes;
                                       r.prefix = prefix.text;
                                   }});
    // With no strike or several, cells stays empty, so check its size before indexing.
    if (r.strikes.strikes.size() == 1) r.cells = compose_strike(r.strikes.strikes[0]);
    return r;
}

// 0x20 gives 0 and 0x7F gives 95; 0xA1 follows at 96. Bytes 0x80 to 0xA0 have no valid index.
inline int a_index(int byte) { return byte < 0x80 ? byte - 0x20 : 0x60 + (byte - 0xA1); }
// 0x2121 gives a_file_cells, and 0x2221 lies jis_grid_side further on.
inline int j_index(int jis) { return a_file_cells + ((jis >> 8) - 0x21) * jis_grid_side + ((jis & 0xFF) - 0x21); }

inline std::vector<std::uint8_t> bytes_of_cell(const Cell& c) { return {c.bytes, c.bytes + cell_size}; }

// The cell a glyph's picture gives, pixel by pixel: its top row ascent -
// (height + y offset), its left column the x offset.
inline Cell picture_cell(int ascent, const TestGlyph& g)
{
    Cell cell{};
    cell.bytes[0] = std::uint8_t(std::clamp(g.advance, 0, 255));
    const int h = int(g.rows.size());
    const int width = glyph_width(g);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < int(g.rows[std::size_t(r)].size()) && x < width; ++x) {
            if (g.rows[std::size_t(r)][std::size_t(x)] != '#') continue;
            // With ascent 14, two rows and y offset 0, the top row is 12.
            const int row = ascent - (h + g.y_offset) + r, col = g.x_offset + x;
            if (row < 0 || row >= cell_rows || col < 0 || col >= cell_columns) continue;
            const int word = 0x8000 >> col;
            // The low byte goes first: column 0 (0x8000) sets 0x80 in the second byte, column 8
            // sets it in the first.
            cell.bytes[cell_row_offset(row)] |= std::uint8_t(word);
            cell.bytes[cell_row_offset(row) + 1] |= std::uint8_t(word >> 8);
        }
    return cell;
}

inline Cell blank_of(int widthMax)
{
    Cell c{};
    c.bytes[0] = std::uint8_t(widthMax);
    return c;
}
