#pragma once

// A 10 x 3 glyph whose rows cross a byte boundary, so that bit-aligned and
// byte-aligned bitmaps differ, and its cell in a strike of maxBeforeBL 12
// and minAfterBL -3.

#include "font_builder.h"
#include "support/cell_picture.h"

inline const Glyph ten_by_three{{"#........#",
                                 ".#.####.#.",
                                 "##......##"},
                                1, 5, 11};

// bottom = 5 - 3 = 2 lies 5 rows above the strike's lowest row, so
// 15 - 3 - 5 = 7 rows are blank above it; bearingX 1 moves it one column
// right.
inline const Picture ten_by_three_cell = cell_picture(11, {
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    ".#........#.....",
    "..#.####.#......",
    ".##......##.....",
    "................",
    "................",
    "................",
    "................",
    "................",
});
