#pragma once

// The '!' glyph most end-to-end tests draw (3 wide, 4 high, bearingX 1), and
// its cell in a strike of maxBeforeBL 12 and minAfterBL -3.

#include "font_builder.h"
#include "support/cell_picture.h"

inline const Glyph exclamation{{"#", "#", ".", "#"}, 1, 4, 3};

// A bar of 16 rows, from 12 above the baseline to 4 below: no cell holds it,
// so a strike that reaches it is taller than the cell however it is measured.
inline const Glyph tall_bar{std::vector<std::string>(16, "#"), 0, 12, 1};
inline const Picture exclamation_cell = cell_picture(3, {
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    ".#..............",
    ".#..............",
    "................",
    ".#..............",
    "................",
    "................",
    "................",
});
