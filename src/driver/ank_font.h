#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cells/cell.h"
#include "font_image.h"
#include "outline/outline_font.h"
#include "pipeline/strike_source.h"

// A pair's second font (-a): the A cells each of its cell heights gives,
// composed before the first font's files are written.
struct AnkStrike {
    StrikeLine line;
    std::shared_ptr<const std::vector<Cell>> cells;  // the A file's, as its own run writes them
};

struct AnkFont {
    std::string name;   // as the command line gives it
    std::string kind;   // its kind line, without the leading spaces
    std::vector<AnkStrike> strikes;  // the first strike of each cell height, in the font's order
};

// Reads the font and composes the A cells of the first strike of each cell
// height that its own run would write; any failure ends the run naming the
// font: "NAME (the -a font): ...".
AnkFont read_ank_font(const FontImage& font, const std::string& name);

// How many strikes of the font get files in the pair, for the page's
// "strike n of m". Ends through fail.
std::size_t count_paired_strikes(const FontImage& font, const AnkFont& ank,
                                 const OutlineRequest& outlines = {});

// The line said after a font's kind line: where its A cells come from; empty
// where none of its strikes gets files. The strikes are measured ones.
std::string ank_line(const AnkFont& ank, const FontStrikes& strikes);

// The measured strikes with every A file's cells taken from the -a font's
// strike of the same cell height; the J files and everything else stay the
// font's. A strike of a height the -a font lacks is passed over with a line.
FontStrikes with_ank_cells(const FontStrikes& strikes, const AnkFont& ank);

// The line that ends a pair's run where every strike that would have had
// files was passed over for its height.
std::string ank_nothing_written(const AnkFont& ank);
