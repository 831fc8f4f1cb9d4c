// Converts X11 bitmap fonts (PCF, each argument a file of the system's table)
// with fonttosfnt, runs the tool on each result and compares every cell of
// its A and J files with FreeType's rendering of the original PCF file: the
// cell of JIS X 0208 position (j1, j2) with the font's code j1 << 8 | j2 in a
// JIS X 0208 font, the A file's byte with the same byte in a JIS X 0201 font,
// and code page 932's Unicode with the same code in an ISO8859-1 or
// ISO10646-1 font. The glyph's rows start ascent - bitmap_top rows down a
// cell of the font's ascent + descent rows, its columns at its left bearing,
// and the advance is the PCF's.
//
// The tool finds a character through code page 932's Unicode, fonttosfnt
// put it at X11's Unicode for the font's code; where the two tables part,
// the cell holds the glyph that X11's table puts at code page 932's
// Unicode (or nothing). Each such difference is printed with its cause and
// checked; any other is a mismatch, and so is any difference in a kanji row.
//
// Exit status: 0 when all agree, 1 on any mismatch or problem, 77 (skipped)
// when FreeType cannot read the fonts, or the fonts or fonttosfnt are
// missing, unless CI=true.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H

#include "cell_compare.h"
#include "eblc_strikes.h"
#include "freetype_cell.h"
#include "sfnt_font.h"
#include "support/run_tool.h"
#include "x11_encoding.h"

namespace fs = std::filesystem;

namespace {


// Which code of the font a cell stands for, by the font's own charset.
enum class Charset { jis_x0208, jis_x0201, unicode };

bool on_path(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path dir = dirs.substr(start, end - start);
        std::error_code ignored;
        if (!dir.empty() && fs::is_regular_file(dir / program, ignored)) return true;
        start = end + 1;
    }
    return false;
}

// FreeType reads gzip-compressed PCF itself when it is built with zlib;
// otherwise the font is gunzipped into scratch first.
Face open_pcf(FT_Library library, const fs::path& path, const fs::path& scratch)
{
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) == 0) return Face(face);
    if (path.extension() != ".gz") return nullptr;
    const fs::path plain = scratch / path.stem();
    write_file_bytes(plain, read_maybe_gzipped(path));
    if (FT_New_Face(library, plain.c_str(), 0, &face) == 0) return Face(face);
    return nullptr;
}

struct PcfFont {
    std::string name;
    Face face;
    Charset charset;
    std::string charset_name;
    X11Mapping mapping;
    StrikeInfo strike;  // widthMax, line_bottom and cell_height from the PCF
};

std::optional<unsigned> own_code(const PcfFont& font, const Code& code)
{
    switch (font.charset) {
    case Charset::jis_x0208:
        if (code.j1 == 0) return std::nullopt;
        return unsigned(code.j1 << 8 | code.j2);
    case Charset::jis_x0201:
        if (code.byte == 0) return std::nullopt;
        return unsigned(code.byte);
    case Charset::unicode:
        if (code.unit < 0 || !font.mapping.to_unicode.count(unsigned(code.unit))) return std::nullopt;
        return unsigned(code.unit);
    }
    return std::nullopt;
}

// FreeType's PCF driver holds one glyph more than the font's codes and gives
// none of them glyph 0, so index 0 means the font has no glyph for code.
Expected pcf_cell(const PcfFont& font, std::optional<unsigned> code)
{
    if (!code) return {CellSource::unmapped, blank_cell(font.strike), 0, {}};
    const unsigned glyph = FT_Get_Char_Index(font.face.get(), *code);
    if (glyph == 0) return {CellSource::unmapped, blank_cell(font.strike), 0, {}};
    return glyph_cell(font.face.get(), glyph, font.strike);
}

bool has_glyph(const PcfFont& font, unsigned code)
{
    return FT_Get_Char_Index(font.face.get(), code) != 0;
}

std::string code_text(const PcfFont& font, unsigned code)
{
    return "0x" + hex(code, font.charset == Charset::jis_x0208 ? 4 : 2);
}

// The cause of a difference, when it is that code page 932's Unicode for
// the cell leads through fonttosfnt's mapping to another of the font's codes
// (or to none) and the cell holds just what that code gives.
std::string mapping_cause(const PcfFont& font, const Code& code, const std::uint8_t* actual)
{
    const std::optional<unsigned> own = own_code(font, code);
    const auto font_code_of = [&](int unicode) -> std::optional<unsigned> {
        if (unicode < 0) return std::nullopt;
        const auto found = font.mapping.from_unicode.find(unsigned(unicode));
        if (found == font.mapping.from_unicode.end()) return std::nullopt;
        return found->second;
    };
    std::optional<unsigned> reached = font_code_of(code.unit);
    // Where the font has no glyph for code page 932's character, the tool
    // looks up its other Unicode form.
    const int other = other_unicode_form(code);
    const std::optional<unsigned> through_other = font_code_of(other);
    const bool takes_other = (!reached || !has_glyph(font, *reached)) && through_other && has_glyph(font, *through_other);
    if (takes_other) reached = through_other;
    if (reached == own) return {};
    const Expected through_mapping = pcf_cell(font, reached);
    if (through_mapping.source == CellSource::oracle_error ||
        !std::equal(through_mapping.cell.begin(), through_mapping.cell.end(), actual))
        return {};

    std::string cause = code.unit < 0 ? "code page 932 assigns no character"
                                      : "the tool looks up U+" + hex(unsigned(code.unit), 4) + " (code page 932)";
    if (!own) {
        cause += "; the font's charset has no code here";
    } else if (!has_glyph(font, *own)) {
        cause += "; the font has no " + code_text(font, *own);
    } else {
        const auto unicode = font.mapping.to_unicode.find(*own);
        cause += "; fonttosfnt put the font's " + code_text(font, *own) +
                 (unicode == font.mapping.to_unicode.end() ? std::string(" nowhere")
                                                           : " at U+" + hex(unicode->second, 4));
    }
    if (!reached)
        cause += code.unit < 0 ? std::string(": blank")
                               : "; no code of the font maps to U+" + hex(unsigned(code.unit), 4) + ": blank";
    else if (!has_glyph(font, *reached))
        cause += "; U+" + hex(unsigned(code.unit), 4) + " is the font's " + code_text(font, *reached) +
                 ", which it lacks: blank";
    else if (takes_other)
        cause += "; the font has no glyph for U+" + hex(unsigned(code.unit), 4) + ", the cell holds the font's " +
                 code_text(font, *reached) + " from its other form U+" + hex(unsigned(other), 4);
    else
        cause += "; the cell holds the font's " + code_text(font, *reached) + " from U+" +
                 hex(unsigned(code.unit), 4);
    return cause + " (" + font.mapping.source + ")";
}

bool is_kanji_row(const Code& code)
{
    return code.j1 >= 0x30 && code.j1 <= 0x74;
}

void diff_pcf(FT_Library library, const fs::path& pcf_path, const std::vector<Code>& a_codes,
              const std::vector<Code>& j_codes, Tally& tally, long& kanji_cells, long& kanji_equal)
{
    PcfFont font;
    font.name = pcf_path.filename().string();
    ScratchDir scratch;
    font.face = open_pcf(library, pcf_path, scratch.path());
    if (!font.face) {
        tally.problems.push_back(font.name + ": FreeType cannot open it");
        return;
    }
    const char* encoding = nullptr;
    const char* registry = nullptr;
    if (FT_Get_BDF_Charset_ID(font.face.get(), &encoding, &registry) != 0 || !encoding || !registry) {
        tally.problems.push_back(font.name + ": no CHARSET_REGISTRY and CHARSET_ENCODING");
        return;
    }
    font.charset_name = std::string(registry) + "-" + encoding;
    std::string lowered = font.charset_name;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lowered.rfind("jisx0208", 0) == 0) font.charset = Charset::jis_x0208;
    else if (lowered.rfind("jisx0201", 0) == 0) font.charset = Charset::jis_x0201;
    else if (lowered == "iso8859-1" || lowered == "iso10646-1") font.charset = Charset::unicode;
    else {
        tally.problems.push_back(font.name + ": charset " + font.charset_name + " is not one this test reads");
        return;
    }
    try {
        font.mapping = x11_unicode_mapping(font.charset_name, pcf_path.parent_path());
    } catch (const std::exception& error) {
        tally.problems.push_back(font.name + ": " + error.what());
        return;
    }
    // A PCF face has one charmap, by the font's own codes; FreeType selects
    // it by itself only when it calls it Unicode.
    if (font.face->num_charmaps != 1 || FT_Set_Charmap(font.face.get(), font.face->charmaps[0]) != 0 ||
        font.face->num_fixed_sizes != 1 || FT_Select_Size(font.face.get(), 0) != 0) {
        tally.problems.push_back(font.name + ": not one charmap and one size in FreeType");
        return;
    }
    const FT_Size_Metrics& metrics = font.face->size->metrics;
    font.strike = StrikeInfo{};
    font.strike.widthMax = static_cast<int>(metrics.max_advance >> 6);
    font.strike.ascender = static_cast<int>(metrics.ascender >> 6);
    font.strike.descender = static_cast<int>(metrics.descender >> 6);
    font.strike.line_bottom = font.strike.descender;
    font.strike.cell_height = font.strike.ascender - font.strike.descender;
    font.strike.ppemX = font.strike.ppemY = metrics.y_ppem;

    // Each font in its own directory: fonttosfnt's result is all it holds
    // before the tool runs.
    ScratchDir dir;
    const std::string otb_name = pcf_path.stem().stem().string() + ".otb";
    const ToolRun converted = run_program({"fonttosfnt", "-o", (dir.path() / otb_name).string(), pcf_path.string()},
                                          dir.path());
    if (converted.status != 0) {
        // fonttosfnt asks FreeType for a charmap by the font's own codes,
        // which FreeType's PCF driver calls Unicode for ISO8859-1 fonts; any
        // other refusal is a problem.
        const bool known = lowered == "iso8859-1" &&
                           converted.err.find("Couldn't select character map") != std::string::npos;
        const std::string said = font.name + " (" + font.charset_name + "): fonttosfnt exits with " +
                                 std::to_string(converted.status) + ": " + converted.err;
        if (known) std::printf("NOT CONVERTED %s", said.c_str());
        else tally.problems.push_back(said);
        return;
    }
    ++tally.fonts;
    const std::vector<std::uint8_t> otb = read_file_bytes(dir.path() / otb_name);
    std::vector<StrikeInfo> otb_strikes;
    std::string prefix;
    try {
        otb_strikes = read_eblc_strikes(otb);
        prefix = file_name_prefix(otb, 0);
    } catch (const std::exception& error) {
        tally.problems.push_back(otb_name + ": " + error.what());
        return;
    }
    for (const StrikeInfo& s : otb_strikes)
        std::printf("%s (%s, PCF ascent %d, descent %d, widest advance %d): fonttosfnt's strike %d has "
                    "ascender %d, descender %d, maxBeforeBL %d, minAfterBL %d, widthMax %d\n",
                    font.name.c_str(), font.charset_name.c_str(), font.strike.ascender, -font.strike.descender,
                    font.strike.widthMax, s.index, s.ascender, s.descender, s.maxBeforeBL, s.minAfterBL,
                    s.widthMax);
    if (otb_strikes.size() != 1) {
        tally.problems.push_back(otb_name + ": " + std::to_string(otb_strikes.size()) + " strikes, expected 1");
        return;
    }
    ++tally.strikes;
    if (font.strike.cell_height > 15) {
        ++tally.strikes_too_tall;
        return;
    }

    const ToolRun run = run_ttf2kelmu({otb_name}, dir.path());
    if (run.status != 0 || !run.err.empty()) {
        tally.problems.push_back(otb_name + ": status " + std::to_string(run.status) + ", stderr: " + run.err);
        return;
    }
    const std::string a_file = kelmu_file_name(prefix, font.strike, 'A');
    const std::string j_file = kelmu_file_name(prefix, font.strike, 'J');
    const std::string expected_out = "  Microsoft TrueType/OpenType\nWriting " + a_file + "\nWriting " + j_file + "\n";
    if (run.out != expected_out) {
        tally.problems.push_back(otb_name + ": stdout was\n" + run.out + "expected\n" + expected_out);
        return;
    }
    ++tally.strikes_compared;
    const std::string where = font.name + " through " + otb_name + " (H " +
                              std::to_string(font.strike.cell_height) + ")";
    for (const auto* file_codes : {&a_codes, &j_codes}) {
        const std::vector<Code>& codes = *file_codes;
        const auto expect = [&](std::size_t i) { return pcf_cell(font, own_code(font, codes[i])); };
        const auto explain = [&](std::size_t i, const std::uint8_t* actual, const Expected&) {
            return mapping_cause(font, codes[i], actual);
        };
        const std::string& name = &codes == &a_codes ? a_file : j_file;
        const std::vector<Outcome> outcomes = compare_file(where + " " + name, dir.path() / name, codes, expect,
                                                           tally, explain);
        if (font.charset != Charset::jis_x0208) continue;
        long differing = 0;
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            if (!is_kanji_row(codes[i]) || outcomes[i] == Outcome::not_compared) continue;
            ++kanji_cells;
            if (outcomes[i] == Outcome::equal) ++kanji_equal;
            else ++differing;
        }
        if (differing > 0)
            tally.problems.push_back(where + " " + name + ": " + std::to_string(differing) +
                                     " kanji cells differ from FreeType's PCF");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const auto started = std::chrono::steady_clock::now();
    if (argc < 2) {
        std::printf("usage: x11_diff FONT.pcf[.gz]...\n");
        return 1;
    }
    std::vector<fs::path> fonts;
    for (int i = 1; i < argc; ++i) {
        if (const int status = system_file_status(argv[i])) return status;
        fonts.push_back(argv[i]);
    }
    if (const int status = x11_encodings_status()) return status;
    if (!on_path("fonttosfnt")) return cannot_run("no fonttosfnt on PATH (Debian package xfonts-utils)");

    const Library library = open_freetype();
    if (!library) return 1;
    const std::vector<Code> a_codes = a_file_codes();
    const std::vector<Code> j_codes = j_file_codes();

    Tally tally;
    long kanji_cells = 0, kanji_equal = 0;
    for (const fs::path& font : fonts) diff_pcf(library.get(), font, a_codes, j_codes, tally, kanji_cells, kanji_equal);
    if (kanji_cells > 0)
        std::printf("kanji rows 0x30 to 0x74 of JIS X 0208 fonts: %ld cells, %ld equal to FreeType's PCF\n",
                    kanji_cells, kanji_equal);

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report("x11_diff", tally, seconds, "for codes the font lacks") ? 0 : 1;
}
