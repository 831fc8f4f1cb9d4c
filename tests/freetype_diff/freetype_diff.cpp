// Runs the tool on bitmap fonts and compares every cell of every A and J file
// with the cell built from FreeType's rendering of the same strike. Each
// argument names a font file of the system's (a row of the table in
// tools/test_deps.sh), a collection included, whose every member FreeType
// opens by its face index; --built-collection makes the collection of
// built_collection.h instead. Exit status: 0 when all agree, 1 on any
// mismatch or problem, 77 (skipped) when the fonts are missing, unless
// CI=true or a font has no row in the table.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <stdexcept>
#include <vector>

#include "built_collection.h"
#include "cell_compare.h"
#include "eblc_strikes.h"
#include "freetype_cell.h"
#include "sfnt_font.h"
#include "support/run_tool.h"
#include "unicode_cmap.h"

namespace fs = std::filesystem;

namespace {

// One strike whose files the tool writes, and whether a later one writes
// the same names over them.
struct Writer {
    std::string where;
    std::size_t font;  // index into the file's fonts
    StrikeInfo strike;
    std::string a_file, j_file;
    bool overwritten = false;
};

struct Member {
    std::string label;
    std::vector<StrikeInfo> strikes;
    UnicodeCmap cmap;
    std::string prefix;
    std::string missing;  // the bitmap table a collection's member lacks, which passes it over
};

// The bitmap table the font at sfnt lacks, as the tool names it, or "".
std::string missing_bitmap_table(const std::vector<std::uint8_t>& font, std::uint64_t sfnt)
{
    const auto has = [&](const char* tag, const char* alternate) {
        try {
            find_last_table(font, tag, alternate, sfnt);
            return true;
        } catch (const std::runtime_error&) {
            return false;
        }
    };
    if (!has("EBDT", "bdat")) return "bitmap data";
    if (!has("EBLC", "bloc")) return "bitmap location";
    return "";
}

// A member's face with the (3,1) charmap the tool reads, or null.
Face open_member_face(FT_Library library, const fs::path& path, int member)
{
    FT_Face raw_face = nullptr;
    if (FT_New_Face(library, path.c_str(), member, &raw_face) != 0) return nullptr;
    Face face(raw_face);
    // The tool reads the (3,1) subtable only; FreeType's own choice of a
    // Unicode charmap might prefer another.
    FT_CharMap unicode_bmp = nullptr;
    for (int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->platform_id == 3 && face->charmaps[i]->encoding_id == 1 && !unicode_bmp)
            unicode_bmp = face->charmaps[i];
    if (!unicode_bmp || FT_Set_Charmap(face.get(), unicode_bmp) != 0) return nullptr;
    return face;
}

// For a strike taller than the cell: the rows from the highest ink of the
// glyphs FreeType loads for the cells' codes down to the lowest, as
// (top, bottom), or nothing when none has ink.
std::optional<std::pair<int, int>> freetype_ink(FT_Face face, const Member& member, const StrikeInfo& strike,
                                                const std::vector<Code>& a_codes, const std::vector<Code>& j_codes)
{
    const int size = size_index_for(face, strike);
    if (size < 0 || FT_Select_Size(face, size) != 0) return std::nullopt;
    std::optional<std::pair<int, int>> span;
    for (const auto* codes : {&a_codes, &j_codes})
        for (const Code& code : *codes) {
            const int unit = looked_up_unit(face, code);
            // The font's own cmap tells a code mapped to glyph 0 from one not mapped.
            const int glyph = unit < 0 ? -1 : cmap_glyph(member.cmap, std::uint32_t(unit));
            if (glyph < 0 || FT_Load_Glyph(face, FT_UInt(glyph), FT_LOAD_SBITS_ONLY) != 0) continue;
            const FT_GlyphSlot slot = face->glyph;
            if (slot->format != FT_GLYPH_FORMAT_BITMAP || slot->bitmap.rows == 0 || slot->bitmap.width == 0) continue;
            const int top = slot->bitmap_top, bottom = slot->bitmap_top - int(slot->bitmap.rows);
            if (!span) span = {top, bottom};
            span->first = std::max(span->first, top);
            span->second = std::min(span->second, bottom);
        }
    return span;
}

void diff_font(FT_Library library, const fs::path& font_path, const std::vector<Code>& a_codes,
               const std::vector<Code>& j_codes, Tally& tally)
{
    const std::string font_name = font_path.filename().string();
    const std::vector<std::uint8_t> font_bytes = read_file_bytes(font_path);
    SfntFile file{};
    std::vector<Member> members;
    try {
        file = read_sfnt_file(font_bytes);
        for (const SfntFont& font : file.fonts) {
            Member m;
            m.label = file.collection ? font_name + " member " + std::to_string(font.member) : font_name;
            if (file.collection) m.missing = missing_bitmap_table(font_bytes, font.offset);
            if (!m.missing.empty()) {
                members.push_back(m);
                continue;
            }
            m.strikes = read_eblc_strikes(font_bytes, font.offset);
            m.cmap = read_unicode_cmap(font_bytes, font.offset);
            m.prefix = file_name_prefix(font_bytes, font.offset);
            members.push_back(m);
        }
    } catch (const std::exception& error) {
        tally.problems.push_back(font_name + ": " + error.what());
        return;
    }
    tally.fonts += static_cast<int>(members.size());

    ScratchDir dir;
    write_file_bytes(dir.path() / font_name, font_bytes);
    const ToolRun run = run_ttf2kelmu({font_name}, dir.path());
    if (run.status != 0 || !run.err.empty()) {
        tally.problems.push_back(font_name + ": status " + std::to_string(run.status) + ", stderr: " + run.err);
        return;
    }
    std::vector<std::string> outputs = list_files(dir.path());
    outputs.erase(std::remove(outputs.begin(), outputs.end(), font_name), outputs.end());

    // Members in offsetTable order, strikes in order: a name written twice
    // holds the later strike's cells.
    std::string expected_out = file.collection ? "  Microsoft TrueTypeCollection\n" : "";
    std::vector<Writer> writers;
    std::map<std::string, std::size_t> last_writer;
    for (std::size_t f = 0; f < members.size(); ++f) {
        expected_out += file.fonts[f].kind + "\n";
        if (!members[f].missing.empty())
            expected_out += "  Member " + std::to_string(file.fonts[f].member) + ": no " + members[f].missing +
                            " table, passed over\n";
        for (StrikeInfo strike : members[f].strikes) {
            ++tally.strikes;
            if (strike.cell_height > 15) {
                // Two tall strikes of one width and height are told apart by their pixel size.
                int same_name = 0;
                for (const StrikeInfo& other : members[f].strikes)
                    same_name += other.widthMax == strike.widthMax && other.cell_height == strike.cell_height;
                char name[48];
                std::snprintf(name, sizeof name, same_name > 1 ? "%02dx%d (%d pixels)" : "%02dx%d", strike.widthMax,
                              strike.cell_height, strike.ppemY);
                // Measured by FreeType: the strike converts on its glyphs'
                // own line where their ink fits.
                const Face face = open_member_face(library, font_path, file.fonts[f].member);
                const auto ink = face ? freetype_ink(face.get(), members[f], strike, a_codes, j_codes) : std::nullopt;
                const int rows = ink ? ink->first - ink->second : 0;
                char said[192];
                if (ink && rows <= 15) {
                    std::snprintf(said, sizeof said, "  Strike %s: cell height %d is above 15; its glyphs fit in %d rows\n",
                                  name, strike.cell_height, rows);
                    std::printf("%s strike %d: H %d, its glyphs fit in %d rows from %d above the baseline\n",
                                members[f].label.c_str(), strike.index, strike.cell_height, rows, ink->first);
                    expected_out += said;
                    strike.cell_height = rows;
                    strike.line_bottom = ink->second;
                    ++tally.strikes_fitted;
                } else {
                    ++tally.strikes_too_tall;
                    if (ink)
                        std::snprintf(said, sizeof said,
                                      "  Strike %s: cell height %d is above 15 and its glyphs need %d rows, passed over\n",
                                      name, strike.cell_height, rows);
                    else
                        std::snprintf(said, sizeof said,
                                      "  Strike %s: cell height %d is above 15 and its glyphs have no ink, passed over\n",
                                      name, strike.cell_height);
                    expected_out += said;
                    continue;
                }
            }
            Writer w{members[f].label + " strike " + std::to_string(strike.index) + " (ppem " +
                         std::to_string(strike.ppemY) + ", widthMax " + std::to_string(strike.widthMax) +
                         ", H " + std::to_string(strike.cell_height) + ")",
                     f, strike, kelmu_file_name(members[f].prefix, strike, 'A'),
                     kelmu_file_name(members[f].prefix, strike, 'J')};
            for (const std::string* name : {&w.a_file, &w.j_file}) {
                expected_out += "Writing " + *name + "\n";
                const auto earlier = last_writer.find(*name);
                if (earlier != last_writer.end()) {
                    expected_out += "  (replaced a file this run wrote)\n";
                    writers[earlier->second].overwritten = true;
                    std::printf("%s is written by %s and again by %s: compared with the later\n",
                                name->c_str(), writers[earlier->second].where.c_str(), w.where.c_str());
                }
                last_writer[*name] = writers.size();
            }
            writers.push_back(w);
        }
    }
    if (run.out != expected_out)
        tally.problems.push_back(font_name + ": stdout was\n" + run.out + "expected\n" + expected_out);
    for (const std::string& name : outputs)
        if (!last_writer.count(name)) tally.problems.push_back(font_name + ": unexpected output file '" + name + "'");
    if (file.collection)
        std::printf("%s: %zu members, %zu files expected, %zu written\n", font_name.c_str(), members.size(),
                    last_writer.size(), outputs.size());

    std::size_t open_font = members.size();
    Face face;
    for (const Writer& w : writers) {
        if (w.overwritten) continue;
        const Member& member = members[w.font];
        if (std::find(outputs.begin(), outputs.end(), w.a_file) == outputs.end() ||
            std::find(outputs.begin(), outputs.end(), w.j_file) == outputs.end()) {
            tally.problems.push_back(w.where + ": " + w.a_file + " or " + w.j_file + " is missing");
            continue;
        }
        if (open_font != w.font) {
            face.reset();
            open_font = w.font;
            face = open_member_face(library, font_path, file.fonts[w.font].member);
            if (!face) {
                tally.problems.push_back(member.label + ": FT_New_Face failed, or no (3,1) charmap in FreeType");
                continue;
            }
        }
        if (!face) continue;
        ++tally.strikes_compared;
        const int size = size_index_for(face.get(), w.strike);
        if (size < 0 || FT_Select_Size(face.get(), size) != 0) {
            tally.problems.push_back(w.where + ": FreeType has no size of this ppem");
            continue;
        }
        for (const auto* file_codes : {&a_codes, &j_codes}) {
            const std::vector<Code>& codes = *file_codes;
            const auto expect = [&](std::size_t i) {
                const int unit = looked_up_unit(face.get(), codes[i]);
                return expected_cell(face.get(), w.strike, unit,
                                     unit < 0 ? -1 : cmap_glyph(member.cmap, std::uint32_t(unit)));
            };
            const std::string& name = &codes == &a_codes ? w.a_file : w.j_file;
            compare_file(w.where + " " + name, dir.path() / name, codes, expect, tally);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const auto started = std::chrono::steady_clock::now();

    std::vector<fs::path> fonts;
    ScratchDir built;
    if (argc == 2 && std::string(argv[1]) == "--built-collection") {
        fonts.push_back(built.path() / "twins.ttc");
        write_file_bytes(fonts.back(), twin_collection());
    } else if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            if (const int status = system_file_status(argv[i])) return status;
            fonts.push_back(argv[i]);
        }
    } else {
        std::printf("usage: freetype_diff FONT... | --built-collection\n");
        return 1;
    }

    const Library library = open_freetype();
    if (!library) return 1;
    const std::vector<Code> a_codes = a_file_codes();
    const std::vector<Code> j_codes = j_file_codes();

    Tally tally;
    for (const fs::path& font : fonts) diff_font(library.get(), font, a_codes, j_codes, tally);

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report("freetype_diff", tally, seconds) ? 0 : 1;
}
