#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "font/cmap.h"
#include "font/name_prefix.h"
#include "font_image.h"
#include "glyph_id.h"
#include "strike/glyph_cell.h"
#include "strike/strike.h"

enum class CellFileKind { a, j };

constexpr int a_file_cells = 159;
constexpr int j_file_cells = 94 * 94;
constexpr int strike_cells = a_file_cells + j_file_cells;

struct ShiftJis {
    std::uint8_t lead;
    std::uint8_t trail;
};

// How far the composing of a strike (or the looking up of codes) has got,
// for a thread that waits on it: the cells before published are complete,
// and once done is set the count and failure are final.
struct StrikeProgress {
    std::mutex mutex;
    std::condition_variable changed;
    int published = -1;
    bool done = false;
};

// The glyph of every code of both files, in file order (A then J), looked up
// once per font: the cmap is the same for every strike. The lookups stop at
// the first that fails; a strike that reaches that code fails there. On one
// thread they are made as the first strike needs them, so that a strike cut
// short by damage costs no lookups past it; while another thread makes them,
// progress tells how many are known so far.
struct CodeGlyphs {
    const FontImage* font = nullptr;
    const SegmentTable* segments = nullptr;
    std::vector<GlyphId> glyphs = std::vector<GlyphId>(strike_cells);
    // Kept by the thread that looks them up; other threads learn how many
    // are known, and whether they have ended, from progress.
    int known = 0;                       // glyphs before it are final
    bool ended = false;
    std::optional<std::string> failure;  // of the lookup of code known, once ended
    StrikeProgress* progress = nullptr;  // set when another thread looks them up
};

// Looks up codes until wanted are known or the lookups end, at the last code
// or the first that fails.
void look_up_codes(CodeGlyphs& codes, int wanted);

// Some of a strike's cells, composed by one thread from the part's first on.
struct ComposedPart {
    int complete;  // cells before it are made; for the first part, -1 when the strike failed before its first cell
    std::optional<std::string> failure;
};

// Where a strike is cut in two when two threads compose it: the A file and
// the J file's first two 64 KiB blocks, then the rest.
constexpr int second_part_first = a_file_cells + 2 * 2048;

// A strike's two files as cells in memory: A then J, the first complete ones
// of them when composing stopped on damage. They are composed in one part, or
// in two that meet at second_part_first.
struct ComposedStrike {
    StrikeHeader header;  // of the strike last composed, for its files' names; set by the first part
    std::unique_ptr<Cell[]> cells;
    int parts = 1;
    ComposedPart part[2];
};

// Loads strike k (which must be usable) into strike and composes part p of
// its cells into out, whose cell buffer it keeps between calls, publishing
// them into progress as they are made when there is one. Never ends the run:
// a failure is kept in the part with the cells before it, and the answer is
// false.
bool compose_strike(const FontImage& font, std::uint64_t location_table, std::uint64_t bitmap_data,
                    CodeGlyphs& codes, std::int32_t k, Strike& strike, ComposedStrike& out, int p,
                    StrikeProgress* progress);

// Writes the composed strike's files as the one-thread run does: each file's
// "Writing" line, then its complete cells, taken as each part's progress
// publishes them when progress holds one per part, in order (null on one
// thread); where composing stopped, the failure is reported after the cells
// before it.
void write_composed_strike(const ComposedStrike& strike, const PrefixBuffer& prefix, StrikeProgress* progress);

// Writes the A and J files of every strike no taller than the cell, and a
// line for every taller one, composing strikes on up to workers threads
// (none below two). A font mapped from a file that one of these files would
// write over is first copied, and stays so for later calls.
void convert_strikes(FontImage& font, std::uint64_t location_table, std::uint64_t bitmap_data,
                     const SegmentTable& segments, const PrefixBuffer& prefix, unsigned workers);

// How many threads the machine lends this process.
unsigned available_workers();

// The file's name in a 256-byte buffer; a long prefix is cut so the whole
// name fits in 255 bytes.
void build_cell_file_name(char (&name)[256], CellFileKind kind, const StrikeHeader& strike,
                          const PrefixBuffer& prefix);

// With j1 = 0, j2 is a single-byte code; otherwise (j1, j2) is a JIS X 0208
// row and column. Codes that code page 932 leaves unassigned have no glyph.
GlyphId code_to_glyph(const FontImage& font, const SegmentTable& segments, int j1, int j2);

ShiftJis jis_to_shift_jis(int j1, int j2);

// The cell of glyph g: its image, or a blank cell when it has none.
void compose_code_cell(Cell& cell, const FontImage& font, Strike& strike, std::uint64_t bitmap_data, GlyphId g);
