#include "cell_compare.h"

#include <algorithm>
#include <cstdlib>

#include "cells/cp932_table.h"
#include "support/run_tool.h"
#include "support/shift_jis_oracle.h"

namespace {

constexpr long detailed_mismatches = 10;

}  // namespace

int cannot_run(const std::string& why)
{
    const bool must_run = ci_requires_everything();
    std::printf("%s: %s\n", why.c_str(), must_run ? "failing, CI=true" : "skipped");
    return must_run ? 1 : skip_status;
}

std::string hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

Library open_freetype()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::printf("FT_Init_FreeType failed\n");
        return nullptr;
    }
    return Library(library);
}

int other_unicode_form(const Code& code)
{
    // By character: code page 932 reads U+FFE2 at two J cells.
    struct Form {
        int unit, other;
    };
    static const Form forms[] = {
        {0xFF5E, 0x301C}, {0x2225, 0x2016}, {0xFF0D, 0x2212}, {0xFFE0, 0x00A2},
        {0xFFE1, 0x00A3}, {0xFFE2, 0x00AC}, {0x005C, 0x00A5}, {0x007E, 0x203E},
    };
    for (const Form& f : forms)
        if (f.unit == code.unit) return f.other;
    return -1;
}

std::vector<Code> a_file_codes()
{
    std::vector<Code> codes;
    auto add = [&](int c) {
        codes.push_back({"byte 0x" + hex(c, 2), cp932_single_to_utf16(static_cast<std::uint8_t>(c)), 0, 0, c});
    };
    for (int c = 0x20; c <= 0x7F; ++c) add(c);
    for (int c = 0xA1; c <= 0xDF; ++c) add(c);
    return codes;
}

std::vector<Code> j_file_codes()
{
    std::vector<Code> codes;
    for (int j1 = 0x21; j1 <= 0x7E; ++j1)
        for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
            const auto [lead, trail] = shift_jis_of(j1, j2);
            codes.push_back({"JIS 0x" + hex(j1, 2) + hex(j2, 2) + " (Shift_JIS 0x" + hex(lead, 2) +
                                 hex(trail, 2) + ")",
                             cp932_double_to_utf16(static_cast<std::uint8_t>(lead),
                                                   static_cast<std::uint8_t>(trail)),
                             j1, j2});
        }
    return codes;
}

std::string show_cell(const std::uint8_t* cell)
{
    std::string text = "advance " + std::to_string(cell[0]) + "/" + std::to_string(cell[1]) + " rows";
    for (int y = 0; y < 15; ++y) text += " " + hex(unsigned(cell[2 + 2 * y] | cell[3 + 2 * y] << 8), 4);
    return text;
}

std::string kelmu_file_name(const std::string& prefix, const StrikeInfo& strike, char kind)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%02dx%2d%c.bin", strike.widthMax, strike.cell_height, kind);
    // The tool keeps the whole name within 255 characters by cutting the prefix.
    const std::string tail = suffix;
    return prefix.substr(0, std::min<std::size_t>(prefix.size(), 255 - tail.size())) + tail;
}

std::vector<Outcome> compare_file(const std::string& where, const std::filesystem::path& path,
                                  const std::vector<Code>& codes, const ExpectCell& expect, Tally& tally,
                                  const ExplainDifference& explain)
{
    const std::vector<std::uint8_t> bytes = read_file_bytes(path);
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
            if (tally.oracle_errors++ < detailed_mismatches)
                std::printf("FreeType check failed: %s, %s, glyph %u: %s\n", where.c_str(),
                            codes[i].label.c_str(), e.glyph, e.note.c_str());
            continue;
        case CellSource::glyph:
            ++tally.glyph_cells;
            if (e.glyph == 0) ++tally.glyph0_cells;
            tally.wide_cells += e.wide;
            tally.shifted_cells += e.shifted;
            tally.cut_cells += e.cut;
            break;
        case CellSource::unassigned: ++tally.blank_unassigned; break;
        case CellSource::unmapped: ++tally.blank_unmapped; break;
        case CellSource::no_image:
            ++tally.blank_no_image;
            ++tally.no_image_reasons[e.note];
            break;
        }
        ++tally.cells_compared;
        if (std::equal(e.cell.begin(), e.cell.end(), actual)) {
            outcomes[i] = Outcome::equal;
            continue;
        }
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
    return tally.mismatches == 0 && tally.oracle_errors == 0 && tally.problems.empty() &&
           tally.strikes_compared > 0;
}
