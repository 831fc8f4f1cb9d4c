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

// Ends the run, before anything is written, where a strike of the font that
// gets files has a cell height the -a font has no strike of.
void check_ank_heights(const FontImage& font, const AnkFont& ank, const OutlineRequest& outlines = {});

// The line said after a font's kind line: where its A cells come from; empty
// where none of its strikes gets files. The strikes are measured ones.
std::string ank_line(const AnkFont& ank, const FontStrikes& strikes);

// The measured strikes with every A file's cells taken from the -a font's
// strike of the same cell height; the J files and everything else stay the
// font's.
FontStrikes with_ank_cells(const FontStrikes& strikes, const AnkFont& ank);
