#pragma once

// The '!' glyph most end-to-end tests draw (3 wide, 4 high, bearingX 1), and
// its cell in a strike of maxBeforeBL 12 and minAfterBL -3.

#include "font_builder.h"
#include "support/cell_picture.h"

inline const Glyph exclamation{{"#", "#", ".", "#"}, 1, 4, 3};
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
