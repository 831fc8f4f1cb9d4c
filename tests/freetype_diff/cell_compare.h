#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cell_codes.h"
#include "eblc_strikes.h"
#include "freetype_cell.h"
#include "support/system_file.h"

inline constexpr int skip_status = 77;

// Prints why the test cannot run and returns the status that says so (with
// CI=true a failure).
int cannot_run(const std::string& why);

struct Tally {
    int fonts = 0;
    int strikes = 0;
    int strikes_too_tall = 0;
    int strikes_fitted = 0;  // taller than the cell by their line, converted on their glyphs'

    int strikes_compared = 0;
    long cells_compared = 0;
    long glyph_cells = 0;
    long blank_unassigned = 0;
    long blank_unmapped = 0;
    long blank_no_image = 0;
    long glyph0_cells = 0;
    long wide_cells = 0;
    long shifted_cells = 0;
    long cut_cells = 0;
    long oracle_errors = 0;
    long mismatches = 0;
    long explained = 0;  // differences whose cause was shown and checked
    std::vector<std::string> problems;
    std::map<std::string, long> no_image_reasons;
};

enum class Outcome { equal, explained, mismatch, not_compared };

// What the cell at index should hold.
using ExpectCell = std::function<Expected(std::size_t index)>;
// The cause of a difference between the tool's cell and the expected one,
// checked by the caller, or an empty string when it has none.
using ExplainDifference = std::function<std::string(std::size_t index, const std::uint8_t* actual,
                                                    const Expected& expected)>;

// Compares every cell of the file at path with expect's, counting into
// tally; returns each cell's outcome (none when the file has the wrong size).
std::vector<Outcome> compare_file(const std::string& where, const std::filesystem::path& path,
                                  const std::vector<Code>& codes, const ExpectCell& expect, Tally& tally,
                                  const ExplainDifference& explain = {});

// Problems, reasons and the closing figures; true when nothing disagreed.
// unmapped_words says what a blank cell of CellSource::unmapped lacks.
bool report(const char* test, const Tally& tally, double seconds, const char* unmapped_words = "outside the cmap");
