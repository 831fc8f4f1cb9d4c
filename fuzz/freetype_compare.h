#pragma once

// The converter's cells against FreeType's, for freetype_diff_fuzzer (which
// says what it compares) and the tests of its table, whose rows' texts are
// in freetype_compare.cpp.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

// ---------------------------------------------------------------------------
// What may rightly differ. A cell that differs is put in the row whose rule
// holds for it, the rules of a whole strike (8, 4, 6, 11) before those of
// its glyph; each row says which side follows the font's format and why,
// and names the test (tests/freetype_diff/freetype_rows_test.cpp) that
// builds a font showing it. Rows 9 and 10 count cells that agree and
// strikes the converter refuses.
enum Row {
    row_short_data,         // 1
    row_slot_past_ebdt,     // 2
    row_composite_refused,  // 3
    row_bit_depth,          // 4
    row_format2_bytes,      // 5
    row_subtables_past_eblc,// 6
    row_unlisted_glyph,     // 7
    row_other_tables,       // 8
    row_twins,              // 9
    row_refused,            // 10
    row_past_num_glyphs,    // 11
    row_index_past_eblc,    // 12
    row_component_shift,    // 13
    row_first_listing_empty,// 14
    row_bdf_damaged,        // 15
    row_empty_image,        // 16
    row_bdf_line_damaged,   // 17
    row_count
};

struct RowText {
    const char* name;
    const char* rule;
};
extern const RowText freetype_rows[row_count];

// ---------------------------------------------------------------------------
// What the comparisons met.
struct Counts {
    long inputs = 0;
    long converter_fonts = 0;     // inputs the converter handed at least one font of
    long freetype_opened = 0;     // inputs FreeType opened
    long compared_inputs = 0;     // inputs where both read a strike and cells were compared
    long strikes_compared = 0;
    long cells_compared = 0;
    long cells_equal = 0;
    long rows[row_count] = {};
    long short_data_from_beyond = 0;  // row 1 cells whose rows run past their own slot into more data
    long oracle_checks_failed = 0;    // cells whose FreeType answer fails the oracle's checks: not compared
    long strikes_tall = 0;            // sfnt strikes taller than the cell: not compared
    long strikes_unmatched = 0;       // no FreeType size for the strike, or its line unknown
    long fonts_unread_by_oracle = 0;  // the oracle's own readers refuse the tables
    long findings = 0;
    std::map<std::string, long> oracle_check_notes;  // what failed, for the cells not compared
};

// Called with the text of a difference outside the table, both cells drawn;
// the fuzz target aborts there.
using FindingSink = std::function<void(const std::string& text)>;

// Compares the converter's cells for the input with FreeType's, counting
// into counts.
void compare_with_freetype(const std::uint8_t* data, std::size_t size, Counts& counts, const FindingSink& finding);

// The counts as lines of "name value".
std::string counts_text(const Counts& counts);
void print_counts(const Counts& counts, std::FILE* out);

// Every glyph every index subtable of an sfnt font (each member of a
// collection) locates, its slot against the bytes its rows use: how many
// are listed, how many have rows running past their slot (row 1), and of
// those how many into the image that follows it, another glyph's.
struct SlotCheck {
    long strikes = 0;
    long listed = 0;
    long short_slots = 0;
    long into_next_image = 0;
};
SlotCheck check_slots(const std::uint8_t* data, std::size_t size);
