#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cells/cell.h"

// A strike's line, as its files take it.
struct StrikeLine {
    std::uint8_t widthMax;     // the blank cell's header byte, and the files' width
    std::uint8_t cell_height;  // H: a strike of more than cell_rows is passed over
    int ascent;                // cell row 0 stands this many rows above the baseline
    // Pixels per em: ppemY, or the size outlines are drawn at; 0 where not
    // known. Tells apart two strikes whose lines would give one name.
    int pixel_size = 0;
};

// Composes cells [first, first + out.size()) of a strike in file order (the A
// file's, then the J file's) into out, cell first in out[0], raising complete
// past each cell as it is made; ends through fail at damage.
using CellComposer = std::function<void(std::span<Cell> out, int first, int& complete)>;

// What measuring the glyphs of a strike taller than the cell found.
struct TallStrike {
    std::uint8_t cell_height;  // the strike's own H
    int ink_rows;              // the rows its reached glyphs' ink spans; 0 when none has ink
};

// One strike as a front end hands it over. start loads it for one thread,
// which then keeps the composer for as many ranges of it as it composes; it
// may end through fail. Several threads may hold composers of one strike at
// once: whatever a composer caches is its own.
struct StrikeSource {
    StrikeLine line;  // the line its cells are drawn on: for a tall strike whose glyphs fit, theirs
    std::function<CellComposer()> start;
    std::optional<TallStrike> tall;  // set where a strike taller than the cell was measured
    // The header of the A file's blank cells where it is not the line's
    // widthMax: a pair's A cells come from another font's strike.
    std::optional<std::uint8_t> a_blank_widthMax;
    std::exception_ptr failure;      // measuring met damage: the strike fails at its turn
    // Where set, the strike gets no files and this line is said at its turn
    // (a pair's strike whose height the other font lacks).
    std::string passed_over;
    // Set on a strike taller than the cell that is still to be measured: gives
    // it as measured (its line, tall and start), having read the metrics of
    // every glyph its cells reach; ends through fail at damage. Until then
    // line is the strike's own.
    std::function<StrikeSource()> measure;
};

// A font's strikes in its own order, taller ones too, and the failure (if
// any) that stopped the listing after them: reported once they are written.
struct FontStrikes {
    std::vector<StrikeSource> strikes;
    std::exception_ptr failure;
    // Where the strikes share work for each cell (a TrueType font's glyph of
    // each code): does it for cells [first, end) once for all of them. The
    // pipeline calls it for disjoint ranges, on any thread, each before any
    // composer or measuring reaches its cells; damage is kept for the cell
    // that meets it. A composer or measuring that finds a cell not done does
    // that cell itself. Empty where nothing is shared.
    std::function<void(int first, int end)> prepare;
};
