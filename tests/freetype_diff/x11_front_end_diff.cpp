// Reads X11 bitmap fonts (each argument a .pcf.gz of the system's, a row of
// the table in tools/test_deps.sh, or a BDF fixture of the source tree) with the X11 front end in three forms, the file itself, its
// inflated PCF and the BDF pcf2bdf writes from it (for a fixture, the PCF
// bdftopcf writes from it and that gzip-compressed), and compares every cell
// of the strike
// with FreeType's reading of the same form: the glyph FreeType gives for
// the cell's code in the font's one charmap (JIS X 0208 row and column, the
// JIS X 0201 byte, or code page 932's Unicode for an ISO10646-1, ISO8859-1
// or ISO646 font), its rows ascender - bitmap_top down the cell, its
// columns at its left bearing, its advance FreeType's; a code without a
// glyph gives the blank cell of the widest advance among FreeType's glyphs.
// A J cell without a glyph of its own that code page 932 reads as the
// character of a JIS X 0208 code takes that code's glyph in a JIS font, and
// a cell whose code page 932 character has no glyph its other Unicode form's
// in a Unicode font. A line taller than the cell is measured on FreeType's
// bitmaps of the glyphs the cells reach, and where they fit the cells are
// drawn on their own line.
//
// Exit status: 0 when all agree, 1 on any mismatch or problem, 77 (skipped)
// when the fonts or pcf2bdf are missing, unless CI=true.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H

#include "cell_compare.h"
#include "cells/code_order.h"
#include "freetype_cell.h"
#include "sfnt_font.h"
#include "support/font_image_of.h"
#include "support/run_tool.h"
#include "driver/read_fonts.h"
#include "driver/run.h"
#include "x11/x11_strikes.h"
#include "x11_encoding.h"
#include "x11_oracle.h"

namespace fs = std::filesystem;

namespace {

void write_gzip_file(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    gzFile out = gzopen(path.c_str(), "wb");
    if (!out || gzwrite(out, bytes.data(), unsigned(bytes.size())) != int(bytes.size()) || gzclose(out) != Z_OK)
        throw std::runtime_error("cannot write " + path.string());
}

void diff_form(FT_Library library, const std::string& where, const fs::path& path, const std::vector<Code>& a_codes,
               const std::vector<Code>& j_codes, Tally& tally, const std::string& fonttosfnt_prefix)
{
    FT_Face raw = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &raw) != 0) {
        tally.problems.push_back(where + ": FreeType cannot open it");
        return;
    }
    const Face face(raw);
    X11Oracle o;
    if (const std::string problem = open_x11_oracle(raw, a_codes, j_codes, o); !problem.empty()) {
        tally.problems.push_back(where + ": " + problem);
        return;
    }
    const std::string& charset = o.charset;
    const std::optional<int>& ink_rows = o.ink_rows;

    ++tally.fonts;
    ++tally.strikes;
    FontStrikes strikes;
    PrefixBuffer prefix;
    reset_prefix(prefix);
    std::string kind_line;
    std::vector<Cell> cells(strike_cells);
    try {
        read_fonts(font_image(read_file_bytes(path)),
                   {[&](const std::string& line) {
                        if (kind_line.empty()) kind_line = line + "\n";
                    },
                    [&](const FontStrikes& read, const PrefixBuffer& named) {
                        strikes = read;
                        prefix = named;
                    }});
        const char* kind = kind_line.c_str();
        if (strikes.strikes.size() != 1) throw Failure{"not one strike"};
        const StrikeLine line = strikes.strikes[0].line;
        std::printf("%s (%s): %s  line: widthMax %d, H %d, ascent %d; FreeType's: widest %d, ascender %d, descender %d; prefix \"%s\"\n",
                    where.c_str(), charset.c_str(), kind, line.widthMax, line.cell_height, line.ascent,
                    o.strike.widthMax, o.strike.ascender, o.strike.descender, prefix.text);
        if (!fonttosfnt_prefix.empty() && fonttosfnt_prefix != prefix.text)
            tally.problems.push_back(where + ": prefix \"" + prefix.text + "\", fonttosfnt's \"" + fonttosfnt_prefix + "\"");
        const std::optional<TallStrike>& tall = strikes.strikes[0].tall;
        if (ink_rows)
            std::printf("%s: its line is taller than the cell; the tool's glyphs span %d rows, FreeType's %d\n",
                        where.c_str(), tall ? tall->ink_rows : -1, *ink_rows);
        if (line.cell_height != o.strike.cell_height || line.ascent != o.strike.ascender ||
            line.widthMax != o.strike.widthMax || tall.has_value() != ink_rows.has_value() ||
            (tall && tall->ink_rows != *ink_rows)) {
            tally.problems.push_back(where + ": the line differs from FreeType's");
            return;
        }
        if (line.cell_height > cell_rows) {
            ++tally.strikes_too_tall;
            return;
        }
        if (tall) ++tally.strikes_fitted;
        const CellComposer composer = strikes.strikes[0].start();
        int complete = 0;
        composer(cells, 0, complete);
    } catch (const Failure& failure) {
        tally.problems.push_back(where + ": " + failure.message);
        return;
    }
    ++tally.strikes_compared;
    ScratchDir dir;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(cells.data());
    write_file_bytes(dir.path() / "A.bin", std::vector<std::uint8_t>(bytes, bytes + a_file_bytes));
    write_file_bytes(dir.path() / "J.bin", std::vector<std::uint8_t>(bytes + a_file_bytes, bytes + a_file_bytes + j_file_bytes));
    for (const auto* codes : {&a_codes, &j_codes}) {
        const auto expect = [&](std::size_t i) { return x11_oracle_cell(o, (*codes)[i]); };
        const bool a = codes == &a_codes;
        compare_file(where + (a ? " A" : " J"), dir.path() / (a ? "A.bin" : "J.bin"), *codes, expect, tally);
    }
}

bool in_source_tree(const fs::path& path)
{
    const fs::path relative = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(source_dir()));
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

int main(int argc, char** argv)
{
    const auto started = std::chrono::steady_clock::now();
    if (argc < 2) {
        std::printf("usage: x11_front_end_diff FONT.pcf.gz...\n");
        return 1;
    }
    std::vector<fs::path> fonts;
    for (int i = 1; i < argc; ++i) {
        const fs::path font = argv[i];
        // The tree's own fixtures, and the system's fonts by their rows.
        if (!in_source_tree(font))
            if (const int status = system_file_status(font.string())) return status;
        fonts.push_back(font);
    }
    ScratchDir check;
    if (run_program({"pcf2bdf", "-h"}, check.path()).status == 127)
        return cannot_run("no pcf2bdf on PATH (Debian package pcf2bdf)");
    if (run_program({"bdftopcf", "-h"}, check.path()).status == 127)
        return cannot_run("no bdftopcf on PATH (Debian package xfonts-utils)");

    const Library library = open_freetype();
    if (!library) return 1;
    const std::vector<Code> a_codes = a_file_codes();
    const std::vector<Code> j_codes = j_file_codes();
    Tally tally;
    for (const fs::path& font : fonts) {
        ScratchDir dir;
        // A .pcf.gz of Debian's, or a BDF fixture, from which bdftopcf makes
        // the PCF and zlib the .pcf.gz.
        const bool fixture = font.extension() == ".bdf";
        const std::string stem = fixture ? font.stem().string() : font.stem().stem().string();
        const fs::path gz = fixture ? dir.path() / (stem + ".pcf.gz") : font;
        const fs::path pcf = dir.path() / (stem + ".pcf");
        const fs::path bdf = fixture ? font : dir.path() / (stem + ".bdf");
        const ToolRun converted = fixture ? run_program({"bdftopcf", "-o", pcf.string(), bdf.string()}, dir.path())
                                          : (write_file_bytes(pcf, read_maybe_gzipped(gz)),
                                             run_program({"pcf2bdf", "-o", bdf.string(), pcf.string()}, dir.path()));
        if (converted.status != 0) {
            tally.problems.push_back(stem + ": " + (fixture ? "bdftopcf" : "pcf2bdf") + " exits with " +
                                     std::to_string(converted.status) + ": " + converted.err);
            continue;
        }
        if (fixture) write_gzip_file(gz, read_file_bytes(pcf));
        // The name fonttosfnt's route gives, where fonttosfnt is at hand.
        std::string sfnt_prefix;
        const fs::path otb = dir.path() / (stem + ".otb");
        if (run_program({"fonttosfnt", "-o", otb.string(), gz.string()}, dir.path()).status == 0) {
            try {
                sfnt_prefix = file_name_prefix(read_file_bytes(otb), 0);
            } catch (const std::exception& error) {
                tally.problems.push_back(stem + ".otb: " + error.what());
            }
        }
        diff_form(library.get(), gz.filename().string(), gz, a_codes, j_codes, tally, sfnt_prefix);
        diff_form(library.get(), pcf.filename().string(), pcf, a_codes, j_codes, tally, sfnt_prefix);
        diff_form(library.get(), bdf.filename().string(), bdf, a_codes, j_codes, tally, sfnt_prefix);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report("x11_front_end_diff", tally, seconds, "for codes the font lacks") ? 0 : 1;
}
