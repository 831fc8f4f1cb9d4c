/*
 * Composes the -a font's A cells up front and grafts them onto another font's strikes, matched by
 * cell height alone. read_ank_font runs first and keeps the cells in shared memory. with_ank_cells
 * then wraps each matched strike's start function, so that cells below a_file_cells are copied
 * from that memory and the later ones still come from the strike's own composer. The counting, the
 * messages and the grafting look heights up through ank_strike_of, so they agree on which strikes
 * pair.
 */
#include "driver/ank_font.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "cell_layout.h"
#include "driver/read_fonts.h"
#include "pipeline/compose_ahead.h"
#include "pipeline/strike_name.h"

namespace {

// The result points into ank.strikes, so it holds only while that vector is left alone; null means
// no strike of this height.
const AnkStrike* ank_strike_of(const AnkFont& ank, int cell_height)
{
    for (const AnkStrike& strike : ank.strikes)
        if (strike.line.cell_height == cell_height) return &strike;
    return nullptr;
}

std::shared_ptr<const std::vector<Cell>> compose_a_cells(const StrikeSource& source)
{
    auto cells = std::make_shared<std::vector<Cell>>(a_file_cells);
    // Marked as the pipeline marks them, for the pair's A files.
    const MarkingNoGlyph marking;
    const CellComposer composer = source.start();
    int complete = 0;
    // The span is the whole vector from cell 0, so the count in complete is not needed: the cells
    // are handed on only if the composer returns.
    composer(*cells, 0, complete);
    return cells;
}

std::string line_name(const StrikeLine& line)
{
    // The width is padded to two digits: 6 by 12 gives "06x12".
    char name[32];
    std::snprintf(name, sizeof name, "%02dx%d", line.widthMax, line.cell_height);
    return name;
}

}  // namespace

AnkFont read_ank_font(const FontImage& font, const std::string& name)
{
    // Only the first line said is kept as the kind, since ank.kind is no longer empty after it.
    AnkFont ank{name, {}, {}};
    try {
        read_fonts(font, {[&](const std::string& line) {
                              if (ank.kind.empty()) ank.kind = line.substr(line.find_first_not_of(' '));
                          },
                          [&](const FontStrikes& listed, const PrefixBuffer&) {
                              // Damage anywhere in them, a strike no other
                              // height would reach included, fails the run
                              // before the pair writes anything.
                              const FontStrikes strikes = measured(listed);
                              for (const StrikeSource& source : strikes.strikes) {
                                  if (source.failure) std::rethrow_exception(source.failure);
                                  // A second strike of a height finds the first already stored and
                                  // is skipped before any cell is composed.
                                  if (!gets_files(source) || ank_strike_of(ank, source.line.cell_height)) continue;
                                  ank.strikes.push_back({source.line, compose_a_cells(source)});
                              }
                              // Rethrown after the loop, so a strike's own failure is the one
                              // reported when both are present.
                              if (strikes.failure) std::rethrow_exception(strikes.failure);
                          }});
    } catch (const Failure& failure) {
        fail("%s (the -a font): %s", name.c_str(), failure.message.c_str());
    }
    return ank;
}

std::size_t count_paired_strikes(const FontImage& font, const AnkFont& ank, const OutlineRequest& outlines)
{
    std::vector<StrikeLine> lines;
    list_strikes_with_files(font, lines, outlines);
    // Counts strikes, not heights: two strikes of height 12 count twice when the -a font has that
    // height.
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const StrikeLine& line) {
        return ank_strike_of(ank, line.cell_height) != nullptr;
    }));
}

std::string ank_nothing_written(const AnkFont& ank)
{
    std::string theirs;
    for (const AnkStrike& strike : ank.strikes)
        theirs += (theirs.empty() ? "" : ", ") + std::to_string(strike.line.cell_height);
    return "  Nothing written: the -a font has no strike of these heights (its strikes: " +
           (theirs.empty() ? std::string("none") : theirs) + ")";
}

std::string ank_line(const AnkFont& ank, const FontStrikes& strikes)
{
    std::vector<const AnkStrike*> used;
    for (const StrikeSource& source : strikes.strikes) {
        if (!gets_files(source)) continue;
        const AnkStrike* strike = ank_strike_of(ank, source.line.cell_height);
        // Two strikes of one height lead to the same AnkStrike; comparing pointers names it once,
        // in the order this font first uses it.
        if (strike && std::find(used.begin(), used.end(), strike) == used.end()) used.push_back(strike);
    }
    if (used.empty()) return {};  // no file of this font takes them
    std::string line = "  A cells from " + ank.name + ": " + ank.kind + (used.size() == 1 ? ", strike" : ", strikes");
    for (std::size_t i = 0; i < used.size(); ++i) line += (i ? ", " : " ") + line_name(used[i]->line);
    return line;
}

FontStrikes with_ank_cells(const FontStrikes& strikes, const AnkFont& ank)
{
    FontStrikes paired = strikes;
    // Every strike passed over is marked first: its line's name tells it
    // apart from the others that say one.
    for (StrikeSource& source : paired.strikes)
        if (gets_files(source) && !ank_strike_of(ank, source.line.cell_height)) source.passed_over = "?";
    for (std::size_t i = 0; i < paired.strikes.size(); ++i) {
        StrikeSource& source = paired.strikes[i];
        if (!source.passed_over.empty()) {
            source.passed_over = "  Strike " + strike_name(paired, i, source, source.line.cell_height) +
                                 ": the -a font has no strike of cell height " +
                                 std::to_string(source.line.cell_height) + ", passed over";
            continue;
        }
        if (!gets_files(source)) continue;
        const AnkStrike* strike = ank_strike_of(ank, source.line.cell_height);
        // Only heights were matched, so the A cells' width can differ from this strike's own.
        source.a_blank_widthMax = strike->line.widthMax;
        // The old start is copied into the closure before the assignment replaces it, so own() is
        // not a call to itself. Sharing the cells lets the result outlive ank.
        source.start = [own = source.start, cells = strike->cells]() -> CellComposer {
            CellComposer composer = own();
            return [composer, cells](std::span<Cell> out, int first, int& complete) {
                // The request covers cells first to end - 1 and may straddle the boundary: five
                // cells from a_file_cells - 2 are two copies, then three from the font's composer,
                // starting at a_file_cells.
                const int end = first + static_cast<int>(out.size());
                int cell = first;
                for (; cell < std::min(end, a_file_cells); ++cell) {
                    out[static_cast<std::size_t>(cell - first)] = (*cells)[static_cast<std::size_t>(cell)];
                    complete = cell + 1;
                }
                // Skipped when the request ends within the A cells, so the font's composer is not
                // run for them.
                if (cell < end) composer(out.subspan(static_cast<std::size_t>(cell - first)), cell, complete);
            };
        };
    }
    return paired;
}
