// Runs the tool with -s on an outline font and compares every cell of every
// A and J file with the cell built here from FreeType's own bitmap of the
// glyph: the glyph found through this test's own reading of the (3,1) cmap,
// drawn with the flags of the hinting asked for, placed on the line FreeType
// rounds for the size (or, on a line taller than the cell, on the rows the
// reached glyphs span), clipped to 16 x 15. Also checks the tool's lines.
//
//   outline_diff FONT SIZES [HINTING]
//
// FONT is a row of the table of system files, SIZES as -s takes them,
// HINTING font (the default), auto or none. Exit status: 0 when all agree, 1
// on any mismatch or problem, 77 (skipped) when the font is missing, unless
// CI=true.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cell_compare.h"
#include "sfnt_font.h"
#include "support/run_tool.h"
#include "support/system_file.h"
#include "unicode_cmap.h"

namespace fs = std::filesystem;

namespace {

// All three flag sets render to a 1-bit bitmap, the only kind draw accepts, and ignore bitmaps
// embedded in the font, so outlines are what gets compared. Any word other than auto and none
// selects the font's own hinting.
FT_Int32 load_flags(const std::string& hinting)
{
    if (hinting == "auto") return FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO | FT_LOAD_FORCE_AUTOHINT;
    // FT_LOAD_MONOCHROME asks for 1-bit output here; without it FT_LOAD_RENDER would give grey
    // levels, which draw reports as an error.
    if (hinting == "none") return FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING | FT_LOAD_MONOCHROME;
    return FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO;
}

// A glyph as FreeType draws it, copied out of the slot.
struct Drawn {
    int advance = 0;
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<std::vector<bool>> pixels;  // [row][column]
    std::string error;
};

// The next FT_Load_Glyph overwrites the slot, so the pixels are copied out. A failure comes back
// in error with no rows, and expect_size turns it into a problem.
Drawn draw(FT_Face face, int glyph, FT_Int32 flags)
{
    Drawn d;
    if (const FT_Error error = FT_Load_Glyph(face, FT_UInt(glyph), flags)) {
        d.error = "FT_Load_Glyph error " + std::to_string(error);
        return d;
    }
    const FT_GlyphSlot slot = face->glyph;
    // Rounds 26.6 fixed point to the nearest pixel: 416 (6.5 pixels) gives 448 >> 6 = 7, while 415
    // gives 6.
    d.advance = int((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bitmap = slot->bitmap;
    // A glyph without ink, such as a space, is no error: it keeps its advance and leaves position
    // and size at 0. This comes before the format check, which only matters when there are pixels
    // to read.
    if (bitmap.width == 0 || bitmap.rows == 0) return d;
    // A negative pitch means rows stored bottom up, and fails this test too. Nine pixels of width
    // need a pitch of at least 2.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.pitch < int((bitmap.width + 7) / 8)) {
        d.error = "not a 1-bit bitmap flowing down";
        return d;
    }
    d.left = slot->bitmap_left;
    d.top = slot->bitmap_top;
    d.width = int(bitmap.width);
    d.rows = int(bitmap.rows);
    for (int r = 0; r < d.rows; ++r) {
        // Rows may be padded, so the step is the pitch and not the width in bytes.
        const unsigned char* line = bitmap.buffer + std::ptrdiff_t(r) * bitmap.pitch;
        std::vector<bool> row(std::size_t(d.width));
        // The leftmost pixel is the top bit of each byte: x = 10 reads bit 5 of byte 1.
        for (int x = 0; x < d.width; ++x) row[std::size_t(x)] = line[x / 8] >> (7 - x % 8) & 1;
        d.pixels.push_back(row);
    }
    return d;
}

// Builds the cell as the advance in byte 0, then 15 rows of two bytes from byte 2, and notes in e
// whether the glyph is wide, shifted or cut. The ascent passed in is the height above the baseline
// of row 0, which for a fitted strike is the top of the ink.
CellBytes cell_of(const Drawn& d, int ascent, Expected& e)
{
    CellBytes cell{};
    cell[0] = std::uint8_t(std::clamp(d.advance, 0, 255));
    e.wide = d.width > 8;
    e.shifted = d.left != 0;
    for (int r = 0; r < d.rows; ++r) {
        // FreeType measures top upwards from the baseline, while rows count down: ascent 12 and
        // top 10 put the first bitmap row in row 2.
        const int y = ascent - d.top + r;
        for (int x = 0; x < d.width; ++x) {
            if (!d.pixels[std::size_t(r)][std::size_t(x)]) continue;
            const int column = d.left + x;
            // Blank pixels were skipped above, so only lost ink marks the glyph as cut. The test
            // also keeps the shift below within 0 to 15.
            if (y < 0 || y >= 15 || column < 0 || column >= 16) {
                e.cut = true;
                continue;
            }
            // Column 0 is the highest bit and each row is stored low byte first, so columns 0 to 7
            // land in the second byte: column 0 of row 0 sets 0x80 in byte 3, column 8 sets 0x80
            // in byte 2.
            const std::uint16_t bit = std::uint16_t(0x8000u >> column);
            cell[std::size_t(2 + 2 * y)] |= std::uint8_t(bit & 0xFF);
            cell[std::size_t(3 + 2 * y)] |= std::uint8_t(bit >> 8);
        }
    }
    return cell;
}

struct SizeResult {
    std::string said;  // the tool's lines for the size
    // Both stay empty for a size that is passed over, which main detects through a_file.
    std::string a_file, j_file;
    // One entry per code in the order of the code lists, because main hands them to compare_file
    // by index.
    std::vector<Expected> a_cells, j_cells;
};

// What the tool should make of one size; none of the files when its glyphs
// need more rows than the cell has.
std::optional<SizeResult> expect_size(FT_Face face, int size, FT_Int32 flags, const UnicodeCmap& cmap,
                                      const std::string& prefix, const std::vector<Code>& a_codes,
                                      const std::vector<Code>& j_codes, Tally& tally)
{
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) != 0) {
        tally.problems.push_back("FT_Set_Pixel_Sizes " + std::to_string(size) + " failed");
        return std::nullopt;
    }
    const int ascent = int(face->size->metrics.ascender >> 6);
    const int descent = int(face->size->metrics.descender >> 6);
    // Indexed by glyph, so a glyph reached from several codes is drawn and reported once.
    std::vector<std::optional<Drawn>> drawn(face->num_glyphs > 0 ? std::size_t(face->num_glyphs) : 0);
    int widest = 0;
    std::optional<std::pair<int, int>> ink;
    // This first pass must finish before any cell is built: the widest advance and the ink span
    // over both files settle the strike and the height of row 0.
    for (const auto* codes : {&a_codes, &j_codes})
        for (const Code& code : *codes) {
            const int g = cell_glyph(cmap, code);
            if (g < 0 || std::size_t(g) >= drawn.size() || drawn[std::size_t(g)]) continue;
            drawn[std::size_t(g)] = draw(face, g, flags);
            const Drawn& d = *drawn[std::size_t(g)];
            if (!d.error.empty()) tally.problems.push_back("glyph " + std::to_string(g) + ": " + d.error);
            widest = std::max(widest, d.advance);
            // An inkless glyph has top 0 and would wrongly stretch the span to the baseline.
            if (d.width == 0 || d.rows == 0) continue;
            // Top edge and the edge just below the last row, both relative to the baseline: top 10
            // with 12 rows gives 10 and -2.
            if (!ink) ink = {d.top, d.top - d.rows};
            ink->first = std::max(ink->first, d.top);
            ink->second = std::min(ink->second, d.top - d.rows);
        }
    StrikeInfo strike{};
    strike.widthMax = std::clamp(widest, 0, 255);
    // The descender is normally negative, so ascent 12 and descent -3 make 15 rows.
    strike.cell_height = ascent - descent;
    int line_top = ascent;
    SizeResult result;
    char line[160];
    // With ascent 14 and descent -4 the line has 18 rows, but ink from 12 down to -2 needs 14 and
    // fits; row 0 then moves to height 12.
    if (strike.cell_height > 15) {
        const int rows = ink ? ink->first - ink->second : 0;
        if (!ink || rows > 15) {
            std::snprintf(line, sizeof line, ink ? "  Strike %02dx%d: cell height %d is above 15 and its glyphs need %d rows, passed over\n"
                                                 : "  Strike %02dx%d: cell height %d is above 15 and its glyphs have no ink, passed over\n",
                          strike.widthMax, strike.cell_height, strike.cell_height, rows);
            result.said = line;
            std::printf("size %d: line %d rows, glyphs %d rows: passed over\n", size, strike.cell_height, rows);
            // Returns a result rather than nullopt, since the tool's line for this size still
            // belongs in the expected output.
            return result;
        }
        std::snprintf(line, sizeof line, "  Strike %02dx%d: cell height %d is above 15; its glyphs fit in %d rows\n",
                      strike.widthMax, strike.cell_height, strike.cell_height, rows);
        result.said = line;
        // Changed only after the message is formatted, which quotes the full line height; the file
        // names and blank cells below get the fitted one.
        strike.cell_height = rows;
        line_top = ink->first;
        ++tally.strikes_fitted;
    }
    std::printf("size %d: ascent %d, descent %d, widthMax %d, cell height %d, row 0 at %d\n", size, ascent, descent,
                strike.widthMax, strike.cell_height, line_top);
    result.a_file = kelmu_file_name(prefix, strike, 'A');
    result.j_file = kelmu_file_name(prefix, strike, 'J');
    result.said += "Writing " + result.a_file + "\nWriting " + result.j_file + "\n";
    for (const auto* codes : {&a_codes, &j_codes}) {
        std::vector<Expected>& cells = codes == &a_codes ? result.a_cells : result.j_cells;
        for (const Code& code : *codes) {
            const int g = cell_glyph(cmap, code);
            Expected e{code.unit < 0 ? CellSource::unassigned : CellSource::unmapped, blank_cell(strike), 0, {}};
            if (g >= 0 && std::size_t(g) < drawn.size() && drawn[std::size_t(g)]) {
                e.source = CellSource::glyph;
                e.glyph = unsigned(g);
                e.cell = cell_of(*drawn[std::size_t(g)], line_top, e);
            } else if (g >= 0) {
                // The first pass drew every glyph in range, so only an index at or beyond
                // num_glyphs gets here.
                e.source = CellSource::oracle_error;
                e.note = "glyph " + std::to_string(g) + " past the face's glyphs";
            }
            cells.push_back(e);
        }
    }
    return result;
}

// Splits at commas: "10,12" gives 10 and 12, the last piece ending at the end of the string, which
// moves at past it and stops the loop. An empty piece counts as 0.
std::vector<int> sizes_of(const std::string& list)
{
    std::vector<int> sizes;
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        sizes.push_back(std::atoi(list.substr(at, end - at).c_str()));
        at = end + 1;
    }
    return sizes;
}

}  // namespace

int main(int argc, char** argv)
{
    const auto started = std::chrono::steady_clock::now();
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: outline_diff FONT SIZES [HINTING]\n");
        return 2;
    }
    const fs::path font_path = argv[1];
    const std::string hinting = argc == 4 ? argv[3] : "font";
    if (const int status = system_file_status(font_path.string())) return status;

    const Library library = open_freetype();
    if (!library) return 1;
    FT_Face raw_face = nullptr;
    if (FT_New_Face(library.get(), font_path.c_str(), 0, &raw_face) != 0) {
        std::printf("FT_New_Face failed on %s\n", font_path.c_str());
        return 1;
    }
    // Declared after library, so it is destroyed before it.
    const Face face(raw_face);

    // Kept for the whole run: cmap points into these bytes, and they are also written out as the
    // tool's input.
    const std::vector<std::uint8_t> bytes = read_file_bytes(font_path);
    const UnicodeCmap cmap = read_unicode_cmap(bytes);
    const std::string prefix = file_name_prefix(bytes, 0);
    const bool cff = bytes.size() >= 4 && bytes[0] == 'O' && bytes[1] == 'T' && bytes[2] == 'T' && bytes[3] == 'O';
    const std::vector<Code> a_codes = a_file_codes();
    const std::vector<Code> j_codes = j_file_codes();

    Tally tally;
    tally.fonts = 1;
    // Grows in the order of SIZES, as the tool's stdout is compared with it as one string.
    std::string expected_out = cff ? "  OpenType font with CFF outlines\n" : "  Microsoft TrueType/OpenType\n";
    std::vector<SizeResult> results;
    for (const int size : sizes_of(argv[2])) {
        ++tally.strikes;
        auto result = expect_size(face.get(), size, load_flags(hinting), cmap, prefix, a_codes, j_codes, tally);
        if (!result) continue;
        expected_out += result->said;
        if (result->a_file.empty())
            ++tally.strikes_too_tall;
        else
            results.push_back(std::move(*result));
    }

    ScratchDir dir;
    const std::string font_name = font_path.filename().string();
    // The tool runs inside the scratch directory on a copy with the bare file name, and its A and
    // J files are read back from there.
    write_file_bytes(dir.path() / font_name, bytes);
    const ToolRun run = run_ttf2kelmu({"-s", argv[2], "--hinting", hinting, font_name}, dir.path());
    // A bad exit is recorded without stopping, so the output and files are still compared and
    // reported.
    if (run.status != 0 || !run.err.empty())
        tally.problems.push_back("status " + std::to_string(run.status) + ", stderr: " + run.err);
    if (run.out != expected_out) tally.problems.push_back("stdout was\n" + run.out + "expected\n" + expected_out);

    for (const SizeResult& r : results) {
        ++tally.strikes_compared;
        for (const auto* codes : {&a_codes, &j_codes}) {
            const std::vector<Expected>& cells = codes == &a_codes ? r.a_cells : r.j_cells;
            const std::string& name = codes == &a_codes ? r.a_file : r.j_file;
            compare_file(font_name + " " + name, dir.path() / name, *codes, [&](std::size_t i) { return cells[i]; },
                         tally);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report("outline_diff", tally, seconds, "outside the cmap") ? 0 : 1;
}
