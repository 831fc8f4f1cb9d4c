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

namespace fs = std::filesystem;

namespace {

enum class Rule { jis_x0208, jis_x0201, unicode };

std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The JIS X 0208 code (rows 1-8, 16-84) that code page 932 reads as the same
// character as the cell, for a cell outside those rows.
int jis_twin(const Code& code)
{
    const auto in_jis = [](int j1) { return (j1 >= 0x21 && j1 <= 0x28) || (j1 >= 0x30 && j1 <= 0x74); };
    if (code.j1 == 0 || code.unit < 0 || in_jis(code.j1)) return -1;
    for (int j1 = 0x21; j1 <= 0x74; ++j1) {
        if (!in_jis(j1)) continue;
        for (int j2 = 0x21; j2 <= 0x7E; ++j2)
            if (cp932_unit_of({j1, j2}) == code.unit) return j1 << 8 | j2;
    }
    return -1;
}

struct Oracle {
    FT_Face face;
    Rule rule;
    int last_unicode;
    StrikeInfo strike;
};

int own_code(const Oracle& o, const Code& code)
{
    switch (o.rule) {
    case Rule::jis_x0208: return code.j1 ? code.j1 << 8 | code.j2 : -1;
    case Rule::jis_x0201: return code.j1 ? -1 : code.byte;
    case Rule::unicode: return code.unit <= o.last_unicode ? code.unit : -1;
    }
    return -1;
}

// The glyph FreeType gives for the cell, or 0 for none.
unsigned oracle_glyph(const Oracle& o, const Code& code)
{
    int font_code = own_code(o, code);
    unsigned glyph = font_code >= 0 ? FT_Get_Char_Index(o.face, FT_ULong(font_code)) : 0;
    if (glyph == 0 && o.rule == Rule::jis_x0208) {
        const int twin = jis_twin(code);
        if (twin >= 0) glyph = FT_Get_Char_Index(o.face, FT_ULong(twin));
    }
    if (glyph == 0 && o.rule == Rule::unicode) {
        const int other = other_unicode_form(code);
        if (other >= 0 && other <= o.last_unicode) glyph = FT_Get_Char_Index(o.face, FT_ULong(other));
    }
    return glyph;
}

Expected oracle_cell(const Oracle& o, const Code& code)
{
    const unsigned glyph = oracle_glyph(o, code);
    if (glyph == 0) return {CellSource::unmapped, blank_cell(o.strike), 0, {}};
    return glyph_cell(o.face, glyph, o.strike);
}

// For a line taller than the cell: the rows from the highest ink of the
// glyphs FreeType gives for the cells' codes down to the lowest, as (top,
// bottom), or nothing when none has ink.
std::optional<std::pair<int, int>> oracle_ink(const Oracle& o, const std::vector<Code>& a_codes,
                                              const std::vector<Code>& j_codes)
{
    std::optional<std::pair<int, int>> span;
    for (const auto* codes : {&a_codes, &j_codes})
        for (const Code& code : *codes) {
            const unsigned glyph = oracle_glyph(o, code);
            if (glyph == 0 || FT_Load_Glyph(o.face, glyph, FT_LOAD_DEFAULT) != 0) continue;
            const FT_GlyphSlot slot = o.face->glyph;
            if (slot->bitmap.rows == 0 || slot->bitmap.width == 0) continue;
            const int top = slot->bitmap_top, bottom = slot->bitmap_top - int(slot->bitmap.rows);
            if (!span) span = {top, bottom};
            span->first = std::max(span->first, top);
            span->second = std::min(span->second, bottom);
        }
    return span;
}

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
    const char* encoding = nullptr;
    const char* registry = nullptr;
    if (FT_Get_BDF_Charset_ID(raw, &encoding, &registry) != 0 || !encoding || !registry) {
        tally.problems.push_back(where + ": no CHARSET_REGISTRY and CHARSET_ENCODING");
        return;
    }
    const std::string charset = lower(std::string(registry) + "-" + encoding);
    Oracle o{raw, Rule::unicode, 0xFFFF, {}};
    if (charset.rfind("jisx0208", 0) == 0 || charset.rfind("jisx0213", 0) == 0) o.rule = Rule::jis_x0208;
    else if (charset == "jisx0201.1976-0") o.rule = Rule::jis_x0201;
    else if (charset == "iso8859-1") o.last_unicode = 0xFF;
    else if (charset == "iso646.1991-irv") o.last_unicode = 0x7E;
    else if (charset != "iso10646-1") {
        tally.problems.push_back(where + ": charset " + charset + " is not one this test reads");
        return;
    }
    // One charmap by the font's own codes, one size.
    if (raw->num_charmaps != 1 || FT_Set_Charmap(raw, raw->charmaps[0]) != 0 || raw->num_fixed_sizes != 1 ||
        FT_Select_Size(raw, 0) != 0) {
        tally.problems.push_back(where + ": not one charmap and one size in FreeType");
        return;
    }
    const FT_Size_Metrics& metrics = raw->size->metrics;
    o.strike.ascender = int(metrics.ascender >> 6);
    o.strike.descender = int(metrics.descender >> 6);
    o.strike.line_bottom = o.strike.descender;
    o.strike.cell_height = o.strike.ascender - o.strike.descender;
    int widest = 0;
    for (FT_Long g = 0; g < raw->num_glyphs; ++g)
        if (FT_Load_Glyph(raw, FT_UInt(g), FT_LOAD_DEFAULT) == 0)
            widest = std::max(widest, int(raw->glyph->advance.x >> 6));
    o.strike.widthMax = std::clamp(widest, 0, 255);
    // A line taller than the cell is measured on the glyphs the cells reach.
    std::optional<int> ink_rows;
    if (o.strike.cell_height > cell_rows) {
        const auto ink = oracle_ink(o, a_codes, j_codes);
        ink_rows = ink ? ink->first - ink->second : 0;
        if (ink && *ink_rows <= cell_rows) {
            o.strike.ascender = ink->first;
            o.strike.line_bottom = ink->second;
            o.strike.cell_height = *ink_rows;
        }
    }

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
        const auto expect = [&](std::size_t i) { return oracle_cell(o, (*codes)[i]); };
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
