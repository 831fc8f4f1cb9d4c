#include "strike/cell_file.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "strike/cp932_table.h"
#include "strike/glyph_location.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

inline void prefetch(const std::uint8_t* p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// A code of the file order: single-byte codes (j1 = 0), then the J grid.
void code_of(int cell, int& j1, int& j2)
{
    if (cell < 0x60) {
        j1 = 0;
        j2 = 0x20 + cell;
    } else if (cell < a_file_cells) {
        j1 = 0;
        j2 = 0xA1 + (cell - 0x60);
    } else {
        j1 = 0x21 + (cell - a_file_cells) / 94;
        j2 = 0x21 + (cell - a_file_cells) % 94;
    }
}

// Composes cells [0, end) of the strike; ends through fail at damage, with
// out.complete counting the cells before it.
void compose_cells(const FontImage& font, Strike& strike, std::uint64_t bitmap_data, const CodeGlyphs& codes,
                   int end, ComposedStrike& out)
{
    Cell* const cells = out.cells.get();
    const auto known = static_cast<int>(codes.glyphs.size());
    for (int cell = 0; cell < end; ++cell) {
        if (cell == known) fail("%s", codes.failure->c_str());
        // The codes of a J file visit the images in no useful order: the
        // image a few cells on is fetched while this one is made.
        constexpr int ahead = 8;
        if (cell + ahead < known) {
            const GlyphId next = codes.glyphs[static_cast<std::size_t>(cell + ahead)];
            if (next >= 0)
                if (const std::uint8_t* p = glyph_image_hint(font, strike, bitmap_data, next)) prefetch(p);
        }
        compose_code_cell(cells[cell], font, strike, bitmap_data, codes.glyphs[static_cast<std::size_t>(cell)]);
        out.complete = cell + 1;
    }
}

// One file: its "Writing" line and its cells [first, first + count) in one
// write. The stream's buffer is as large as it ever was, so that a device
// that refuses the bytes is met at the same point as when cells were
// written one by one.
void write_cell_file(CellFileKind kind, const ComposedStrike& strike, int first, int count, bool whole,
                     const PrefixBuffer& prefix)
{
    char name[256];
    build_cell_file_name(name, kind, strike.widthMax, strike.cell_height, prefix);
    constexpr std::size_t buffer_size = std::size_t(1) << 16;
    std::unique_ptr<char[]> buffer;
    try {
        buffer.reset(new char[buffer_size]);  // left uninitialised: the stream fills it
    } catch (const std::bad_alloc&) {
        fail("malloc");
    }
    // Declared after the buffer, so that it is closed before the buffer goes.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name, "wb"));
    if (!file) fail("fopen");
    std::printf("Writing %s\n", name);
    std::setvbuf(file.get(), buffer.get(), _IOFBF, buffer_size);
    const auto bytes = static_cast<std::size_t>(count) * cell_size;
    if (bytes > 0 && std::fwrite(strike.cells[first].bytes, 1, bytes, file.get()) != bytes) fail("fwrite");
    // A file cut short by damage is closed as it stands when the failure
    // unwinds; a whole one is closed here and checked. Flushed first: some C
    // run-times report a failed final flush of a stream with a buffer of its
    // caller's through fflush only, not fclose.
    if (!whole) fail("%s", strike.failure->c_str());
    const bool flushed = std::fflush(file.get()) == 0;
    if (std::fclose(file.release()) != 0 || !flushed) fail("fclose");
}

}  // namespace

CodeGlyphs look_up_codes(const FontImage& font, const SegmentTable& segments)
{
    CodeGlyphs codes;
    codes.glyphs.reserve(strike_cells);
    try {
        for (int cell = 0; cell < strike_cells; ++cell) {
            int j1, j2;
            code_of(cell, j1, j2);
            codes.glyphs.push_back(code_to_glyph(font, segments, j1, j2));
        }
    } catch (const Failure& failure) {
        codes.failure = failure.message;
    }
    return codes;
}

void compose_strike(const FontImage& font, std::uint64_t location_table, std::uint64_t bitmap_data,
                    const CodeGlyphs& codes, std::int32_t k, Strike& strike, ComposedStrike& out)
{
    out.complete = -1;
    out.failure.reset();
    try {
        load_strike(font, location_table, k, strike);
        out.widthMax = strike.widthMax;
        out.cell_height = strike.cell_height;
        if (!out.cells) out.cells.reset(new Cell[strike_cells]);
        out.complete = 0;
        compose_cells(font, strike, bitmap_data, codes, strike_cells, out);
    } catch (const Failure& failure) {
        out.failure = failure.message;
    } catch (const std::bad_alloc&) {
        out.failure = "malloc";
    }
}

void write_composed_strike(const ComposedStrike& strike, const PrefixBuffer& prefix)
{
    if (strike.complete < 0) fail("%s", strike.failure->c_str());
    const bool failed = strike.failure.has_value();
    // A failure among the J cells leaves the A file whole; one at the first J
    // cell still opens the J file, as the one-thread run did before
    // composing it.
    const int a_count = std::min(strike.complete, a_file_cells);
    write_cell_file(CellFileKind::a, strike, 0, a_count, !failed || strike.complete >= a_file_cells, prefix);
    write_cell_file(CellFileKind::j, strike, a_file_cells, strike.complete - a_file_cells, !failed, prefix);
}

void build_cell_file_name(char (&name)[256], CellFileKind kind, int widthMax, int cell_height,
                          const PrefixBuffer& prefix)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%02dx%2d%s", widthMax, cell_height, kind == CellFileKind::a ? "A.bin" : "J.bin");
    const char* text = is_no_name_mark(prefix) ? "sbit" : prefix.text;
    const int room = static_cast<int>(sizeof name - 1 - std::strlen(suffix));
    std::snprintf(name, sizeof name, "%.*s%s", room, text, suffix);
}

GlyphId code_to_glyph(const FontImage& font, const SegmentTable& segments, int j1, int j2)
{
    int unit;
    if (j1 == 0) {
        unit = cp932_single_to_utf16(static_cast<std::uint8_t>(j2));
    } else {
        const ShiftJis sj = jis_to_shift_jis(j1, j2);
        unit = cp932_double_to_utf16(sj.lead, sj.trail);
    }
    if (unit < 0) return no_glyph;
    return lookup_glyph(font, segments, static_cast<std::uint16_t>(unit));
}

ShiftJis jis_to_shift_jis(int j1, int j2)
{
    const int r = j1 - 0x21;
    const int lead = (r >> 1) <= 30 ? (r >> 1) + 0x81 : (r >> 1) + 0xC1;
    int trail;
    if (r & 1) {
        trail = j2 + 0x7E;
    } else {
        trail = j2 + 0x1F;
        if (trail >= 0x7F) ++trail;
    }
    return {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)};
}

void compose_code_cell(Cell& cell, const FontImage& font, Strike& strike, std::uint64_t bitmap_data, GlyphId g)
{
    const int subtable = find_subtable(strike, g);
    if (subtable < 0) {
        compose_blank_cell(cell, strike);
        return;
    }
    const auto image = locate_glyph(font, strike, subtable, bitmap_data, g);
    if (!image) {
        compose_blank_cell(cell, strike);
        return;
    }
    compose_glyph_cell(cell, font, *image, strike);
}
