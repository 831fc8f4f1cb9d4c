/*
 * Checks files of 32-byte cells against cells a callback supplies, and turns the counts into a
 * pass or fail. compare_file walks one file in step with its list of codes, so a code's index is
 * also its cell's position in the file. Its counts add up in the caller's Tally from one file to
 * the next, while the font and strike figures are left to the caller. report comes last: it prints
 * that tally and gives the verdict.
 */
#include "cell_compare.h"

#include <algorithm>
#include <cstdlib>

#include "support/run_tool.h"

namespace {

// Caps the printed details, for mismatches and for failed FreeType checks separately. Both
// counters live in the tally, so the cap spans all files that share one.
constexpr long detailed_mismatches = 10;

}  // namespace

int cannot_run(const std::string& why)
{
    const bool must_run = ci_requires_everything();
    std::printf("%s: %s\n", why.c_str(), must_run ? "failing, CI=true" : "skipped");
    return must_run ? 1 : skip_status;
}

std::vector<Outcome> compare_file(const std::string& where, const std::filesystem::path& path,
                                  const std::vector<Code>& codes, const ExpectCell& expect, Tally& tally,
                                  const ExplainDifference& explain)
{
    const std::vector<std::uint8_t> bytes = read_file_bytes(path);
    // The loop below takes 32 bytes for each code, so the size must match exactly: 2 codes need 64
    // bytes, and 63 or 96 are a problem. The empty result has no entry for any code, so a caller
    // must check for it before indexing.
    if (bytes.size() != codes.size() * 32) {
        tally.problems.push_back(where + ": " + std::to_string(bytes.size()) + " bytes, expected " +
                                 std::to_string(codes.size() * 32));
        return {};
    }
    std::vector<Outcome> outcomes(codes.size(), Outcome::not_compared);
    long file_mismatches = 0;
    long file_explained = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const Expected e = expect(i);
        const std::uint8_t* actual = &bytes[32 * i];
        switch (e.source) {
        case CellSource::oracle_error:
            // The old value is tested, so errors 1 to 10 are printed and the 11th is only counted.
            // The continue leaves the outcome at not_compared and keeps the cell out of
            // cells_compared.
            if (tally.oracle_errors++ < detailed_mismatches)
                std::printf("FreeType check failed: %s, %s, glyph %u: %s\n", where.c_str(),
                            codes[i].label.c_str(), e.glyph, e.note.c_str());
            continue;
        case CellSource::glyph:
            ++tally.glyph_cells;
            // Glyph 0 cells are a subset of glyph_cells, not a group beside them.
            if (e.glyph == 0) ++tally.glyph0_cells;
            tally.wide_cells += e.wide;
            tally.shifted_cells += e.shifted;
            tally.cut_cells += e.cut;
            break;
        // The three blank sources are compared too, with e.cell as the cell the file must hold.
        case CellSource::unassigned: ++tally.blank_unassigned; break;
        case CellSource::unmapped: ++tally.blank_unmapped; break;
        case CellSource::no_image:
            ++tally.blank_no_image;
            ++tally.no_image_reasons[e.note];
            break;
        }
        ++tally.cells_compared;
        // All 32 bytes count, so a wrong advance in byte 0 is a difference even where the rows
        // agree.
        if (std::equal(e.cell.begin(), e.cell.end(), actual)) {
            outcomes[i] = Outcome::equal;
            continue;
        }
        // An empty std::function throws when called, hence the test. A cause keeps the cell out of
        // the mismatches; an empty string lets it fall through to them.
        const std::string cause = explain ? explain(i, actual, e) : std::string();
        if (!cause.empty()) {
            outcomes[i] = Outcome::explained;
            ++tally.explained;
            ++file_explained;
            std::printf("DIFFERENCE %s, cell %zu, %s: %s\n", where.c_str(), i, codes[i].label.c_str(),
                        cause.c_str());
            continue;
        }
        outcomes[i] = Outcome::mismatch;
        ++file_mismatches;
        // The U+ value is the code's own unit, which need not be the one expect looked the glyph
        // up by. The temporary strings live until printf returns.
        if (tally.mismatches++ < detailed_mismatches)
            std::printf("MISMATCH %s, cell %zu, %s, U+%s, glyph %u\n  tool:     %s\n  FreeType: %s\n",
                        where.c_str(), i, codes[i].label.c_str(),
                        codes[i].unit < 0 ? "none" : hex(unsigned(codes[i].unit), 4).c_str(), e.glyph,
                        show_cell(actual).c_str(), show_cell(e.cell.data()).c_str());
    }
    if (explain)
        std::printf("%s: %zu cells, %ld mismatches, %ld explained differences\n", where.c_str(), codes.size(),
                    file_mismatches, file_explained);
    else
        std::printf("%s: %zu cells, %ld mismatches\n", where.c_str(), codes.size(), file_mismatches);
    return outcomes;
}

bool report(const char* test, const Tally& tally, double seconds, const char* unmapped_words)
{
    for (const std::string& problem : tally.problems) std::printf("PROBLEM %s\n", problem.c_str());
    for (const auto& [reason, count] : tally.no_image_reasons)
        std::printf("no embedded image (%s): %ld cells\n", reason.c_str(), count);
    std::printf("glyph cells with rows over 8 pixels: %ld, with bitmap_left other than 0: %ld, "
                "cut at the cell's edge: %ld\n",
                tally.wide_cells, tally.shifted_cells, tally.cut_cells);
    std::printf("%s: %d fonts, %d strikes (%d passed over as taller than 15 rows, %d fitted in 15 rows, %d converted), "
                "%ld cells compared (%ld glyphs, %ld of them glyph 0 by the cmap; %ld blank: "
                "%ld unassigned in code page 932, %ld %s, %ld without an embedded "
                "image), %ld mismatches, %ld explained differences; skipped %ld cells failing the "
                "oracle's checks; %zu problems; %.2f s\n",
                test, tally.fonts, tally.strikes, tally.strikes_too_tall, tally.strikes_fitted, tally.strikes_compared,
                tally.cells_compared, tally.glyph_cells, tally.glyph0_cells,
                tally.blank_unassigned + tally.blank_unmapped + tally.blank_no_image,
                tally.blank_unassigned, tally.blank_unmapped, unmapped_words, tally.blank_no_image, tally.mismatches,
                tally.explained, tally.oracle_errors, tally.problems.size(), seconds);
    // Explained differences do not fail the run. Without the strikes_compared condition, a run
    // that reached no strike could pass with its error counts at 0.
    return tally.mismatches == 0 && tally.oracle_errors == 0 && tally.problems.empty() &&
           tally.strikes_compared > 0;
}
