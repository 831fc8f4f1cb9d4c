// Runs the tool on each of Debian's Terminus bitmap fonts and compares every
// cell of every A and J file with the cell built from FreeType's rendering of
// the same strike. Exit status: 0 when all agree, 1 on any mismatch or
// problem, 77 (skipped) when the fonts are missing, unless CI=true.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eblc_strikes.h"
#include "freetype_cell.h"
#include "strike/cp932_table.h"
#include "support/run_tool.h"
#include "unicode_cmap.h"
#include "support/shift_jis_oracle.h"

namespace fs = std::filesystem;

namespace {

constexpr int skip_status = 77;

std::string two_digits(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}
constexpr int detailed_mismatches = 10;

struct Tally {
    int fonts = 0;
    int strikes = 0;
    int strikes_too_tall = 0;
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
    std::vector<std::string> problems;
    std::map<std::string, long> no_image_reasons;
};

struct Code {
    std::string label;
    int unit;  // UTF-16 unit from code page 932, or -1
};

struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct LibraryCloser {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};

std::string hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}


std::vector<Code> a_file_codes()
{
    std::vector<Code> codes;
    auto add = [&](int c) {
        codes.push_back({"byte 0x" + hex(c, 2), cp932_single_to_utf16(static_cast<std::uint8_t>(c))});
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
                                                   static_cast<std::uint8_t>(trail))});
        }
    return codes;
}

std::string show_cell(const std::uint8_t* cell)
{
    std::string text = "advance " + std::to_string(cell[0]) + "/" + std::to_string(cell[1]) + " rows";
    for (int y = 0; y < 15; ++y) text += " " + hex(unsigned(cell[2 + 2 * y] | cell[3 + 2 * y] << 8), 4);
    return text;
}

std::vector<fs::path> find_terminus_fonts(const fs::path& root)
{
    std::vector<fs::path> fonts;
    std::error_code ignored;
    if (!fs::is_directory(root, ignored)) return fonts;
    for (const auto& entry : fs::recursive_directory_iterator(root, ignored)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(ignored) && name.rfind("terminus", 0) == 0 &&
            entry.path().extension() == ".otb")
            fonts.push_back(entry.path());
    }
    std::sort(fonts.begin(), fonts.end());
    return fonts;
}

// The output file whose name ends as the tool names this strike's file.
std::string file_for(const std::vector<std::string>& files, const StrikeInfo& strike, char kind)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%02dx%2d%c.bin", strike.widthMax, strike.cell_height, kind);
    const std::string tail = suffix;
    std::string found;
    for (const std::string& name : files)
        if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            found = name;
    return found;
}

int size_index_for(FT_Face face, const StrikeInfo& strike)
{
    // available_sizes follows the strikes' order; y_ppem is in 26.6.
    auto matches = [&](int i) { return face->available_sizes[i].y_ppem == FT_Pos(strike.ppemY) * 64; };
    if (strike.index < face->num_fixed_sizes && matches(strike.index)) return strike.index;
    for (int i = 0; i < face->num_fixed_sizes; ++i)
        if (matches(i)) return i;
    return -1;
}

void compare_file(const std::string& where, const fs::path& path, const std::vector<Code>& codes,
                  FT_Face face, const UnicodeCmap& cmap, const StrikeInfo& strike, Tally& tally)
{
    const std::vector<std::uint8_t> bytes = read_file_bytes(path);
    if (bytes.size() != codes.size() * 32) {
        tally.problems.push_back(where + ": " + std::to_string(bytes.size()) + " bytes, expected " +
                                 std::to_string(codes.size() * 32));
        return;
    }
    long file_mismatches = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int unit = codes[i].unit;
        const Expected e =
            expected_cell(face, strike, unit, unit < 0 ? -1 : cmap_glyph(cmap, std::uint32_t(unit)));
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
        if (std::equal(e.cell.begin(), e.cell.end(), actual)) continue;
        ++file_mismatches;
        if (tally.mismatches++ < detailed_mismatches)
            std::printf("MISMATCH %s, cell %zu, %s, U+%s, glyph %u\n  tool:     %s\n  FreeType: %s\n",
                        where.c_str(), i, codes[i].label.c_str(),
                        codes[i].unit < 0 ? "none" : hex(unsigned(codes[i].unit), 4).c_str(), e.glyph,
                        show_cell(actual).c_str(), show_cell(e.cell.data()).c_str());
    }
    std::printf("%s: %zu cells, %ld mismatches\n", where.c_str(), codes.size(), file_mismatches);
}

void diff_font(FT_Library library, const fs::path& font_path, const std::vector<Code>& a_codes,
               const std::vector<Code>& j_codes, Tally& tally)
{
    const std::string font_name = font_path.filename().string();
    ++tally.fonts;
    std::vector<StrikeInfo> strikes;
    const std::vector<std::uint8_t> font_bytes = read_file_bytes(font_path);
    try {
        strikes = read_eblc_strikes(font_bytes);
    } catch (const std::exception& error) {
        tally.problems.push_back(font_name + ": " + error.what());
        return;
    }

    UnicodeCmap cmap;
    try {
        cmap = read_unicode_cmap(font_bytes);
    } catch (const std::exception& error) {
        tally.problems.push_back(font_name + ": " + error.what());
        return;
    }

    ScratchDir dir;
    write_file_bytes(dir.path() / font_name, font_bytes);
    const ToolRun run = run_ttf2kelmu({font_name}, dir.path());
    if (run.status != 0 || !run.err.empty()) {
        tally.problems.push_back(font_name + ": status " + std::to_string(run.status) + ", stderr: " + run.err);
        return;
    }
    std::vector<std::string> outputs = list_files(dir.path());
    outputs.erase(std::remove(outputs.begin(), outputs.end(), font_name), outputs.end());

    FT_Face raw_face = nullptr;
    if (FT_New_Face(library, font_path.c_str(), 0, &raw_face) != 0) {
        tally.problems.push_back(font_name + ": FT_New_Face failed");
        return;
    }
    std::unique_ptr<FT_FaceRec_, FaceCloser> face(raw_face);
    // The tool reads the (3,1) subtable only; FreeType's own choice of a
    // Unicode charmap might prefer another.
    FT_CharMap unicode_bmp = nullptr;
    for (int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->platform_id == 3 && face->charmaps[i]->encoding_id == 1)
            unicode_bmp = face->charmaps[i];
    if (!unicode_bmp || FT_Set_Charmap(face.get(), unicode_bmp) != 0) {
        tally.problems.push_back(font_name + ": no (3,1) charmap in FreeType");
        return;
    }

    std::string expected_out = "  Microsoft TrueType/OpenType\n";
    std::vector<std::string> claimed;
    for (const StrikeInfo& strike : strikes) {
        ++tally.strikes;
        if (strike.cell_height > 15) {
            ++tally.strikes_too_tall;
            expected_out += "  Strike " + two_digits(strike.widthMax) + "x" + std::to_string(strike.cell_height) +
                            ": cell height " + std::to_string(strike.cell_height) + " is above 15, passed over\n";
            continue;
        }
        ++tally.strikes_compared;
        const std::string where = font_name + " strike " + std::to_string(strike.index) + " (ppem " +
                                  std::to_string(strike.ppemY) + ", widthMax " +
                                  std::to_string(strike.widthMax) + ", H " +
                                  std::to_string(strike.cell_height) + ")";
        const std::string a_file = file_for(outputs, strike, 'A');
        const std::string j_file = file_for(outputs, strike, 'J');
        if (a_file.empty() || j_file.empty()) {
            tally.problems.push_back(where + ": its A or J file is missing");
            continue;
        }
        expected_out += "Writing " + a_file + "\nWriting " + j_file + "\n";
        claimed.push_back(a_file);
        claimed.push_back(j_file);

        const int size = size_index_for(face.get(), strike);
        if (size < 0 || FT_Select_Size(face.get(), size) != 0) {
            tally.problems.push_back(where + ": FreeType has no size of this ppem");
            continue;
        }
        compare_file(where + " " + a_file, dir.path() / a_file, a_codes, face.get(), cmap, strike, tally);
        compare_file(where + " " + j_file, dir.path() / j_file, j_codes, face.get(), cmap, strike, tally);
    }
    if (run.out != expected_out)
        tally.problems.push_back(font_name + ": stdout was\n" + run.out + "expected\n" + expected_out);
    for (const std::string& name : outputs)
        if (std::find(claimed.begin(), claimed.end(), name) == claimed.end())
            tally.problems.push_back(font_name + ": unexpected output file '" + name + "'");
}

}  // namespace

int main()
{
    const auto started = std::chrono::steady_clock::now();
    const char* ci = std::getenv("CI");
    const bool must_run = ci && std::string(ci) == "true";

    // KELMU_FONT_ROOT in the environment points the search elsewhere, which
    // also shows what a machine without the fonts does.
    const char* root_override = std::getenv("KELMU_FONT_ROOT");
    const fs::path root = root_override && *root_override ? root_override : KELMU_FONT_ROOT;
    const std::vector<fs::path> fonts = find_terminus_fonts(root);
    if (fonts.empty()) {
        std::printf("no terminus*.otb under %s (Debian package fonts-terminus-otb): %s\n",
                    root.c_str(), must_run ? "failing, CI=true" : "skipped");
        return must_run ? 1 : skip_status;
    }

    FT_Library raw_library = nullptr;
    if (FT_Init_FreeType(&raw_library) != 0) {
        std::printf("FT_Init_FreeType failed\n");
        return 1;
    }
    std::unique_ptr<FT_LibraryRec_, LibraryCloser> library(raw_library);
    const std::vector<Code> a_codes = a_file_codes();
    const std::vector<Code> j_codes = j_file_codes();

    Tally tally;
    for (const fs::path& font : fonts) diff_font(library.get(), font, a_codes, j_codes, tally);

    for (const std::string& problem : tally.problems) std::printf("PROBLEM %s\n", problem.c_str());
    for (const auto& [reason, count] : tally.no_image_reasons)
        std::printf("no embedded image (%s): %ld cells\n", reason.c_str(), count);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("glyph cells with rows over 8 pixels: %ld, with bitmap_left other than 0: %ld, "
                "cut at the cell's edge: %ld\n",
                tally.wide_cells, tally.shifted_cells, tally.cut_cells);
    std::printf("freetype_diff: %d fonts, %d strikes (%d taller than 15 rows, %d converted), "
                "%ld cells compared (%ld glyphs, %ld of them glyph 0 by the cmap; %ld blank: "
                "%ld unassigned in code page 932, %ld outside the cmap, %ld without an embedded "
                "image), %ld mismatches; skipped %ld cells failing the oracle's checks; "
                "%zu problems; %.2f s\n",
                tally.fonts, tally.strikes, tally.strikes_too_tall, tally.strikes_compared,
                tally.cells_compared, tally.glyph_cells, tally.glyph0_cells,
                tally.blank_unassigned + tally.blank_unmapped + tally.blank_no_image,
                tally.blank_unassigned, tally.blank_unmapped, tally.blank_no_image, tally.mismatches,
                tally.oracle_errors, tally.problems.size(), seconds);
    const bool ok = tally.mismatches == 0 && tally.oracle_errors == 0 && tally.problems.empty() &&
                    tally.strikes_compared > 0;
    return ok ? 0 : 1;
}
