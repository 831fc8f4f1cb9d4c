#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eblc_strikes.h"
#include "freetype_cell.h"
#include "support/system_file.h"

inline constexpr int skip_status = 77;

struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct LibraryCloser {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
using Face = std::unique_ptr<FT_FaceRec_, FaceCloser>;
using Library = std::unique_ptr<FT_LibraryRec_, LibraryCloser>;

// FreeType, or null after saying it would not start.
Library open_freetype();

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

// One cell of a kelmu file: what it stands for, for the reports.
struct Code {
    std::string label;
    int unit;  // UTF-16 unit from code page 932, or -1
    int j1 = 0, j2 = 0;  // JIS X 0208 row and column in the J file, else 0
    int byte = 0;        // the single byte in the A file, else 0
};

// The other Unicode form of the cell's code page 932 character, for the
// eight characters many fonts name otherwise (U+301C for U+FF5E, ...), or
// -1: the cell takes it where the font has no glyph for the first.
int other_unicode_form(const Code& code);

std::vector<Code> a_file_codes();  // 159 cells
std::vector<Code> j_file_codes();  // 94 x 94 cells

std::string hex(unsigned value, int digits);
std::string show_cell(const std::uint8_t* cell);

// The tool's name for a strike's A or J file.
std::string kelmu_file_name(const std::string& prefix, const StrikeInfo& strike, char kind);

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
