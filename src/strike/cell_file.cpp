#include "cell_file.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "cp932_table.h"
#include "glyph_cell.h"
#include "glyph_location.h"

namespace {

// Unwinding (in tests) closes the file; the tool itself closes it explicitly
// and checks the result.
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

}  // namespace

void convert_strikes(const FontImage& font, std::uint64_t location_table, std::uint64_t bitmap_data,
                     const SegmentTable& segments, const PrefixBuffer& prefix)
{
    const std::int32_t numSizes = read_num_sizes(font, location_table);
    Strike strike{};
    CodeGlyphCache cache;
    for (std::int32_t k = 0; k < numSizes; ++k) {
        const StrikeHeader header = read_strike_header(font, location_table, k);
        if (header.cell_height > cell_rows) {
            // Said, so that a font whose strikes are all too tall does not
            // end in silence.
            std::printf("  Strike %02dx%d: cell height %d is above %d, passed over\n", header.widthMax,
                        header.cell_height, header.cell_height, cell_rows);
            continue;
        }
        load_strike(font, location_table, k, strike);
        write_cell_file(CellFileKind::a, font, strike, bitmap_data, segments, prefix, cache);
        write_cell_file(CellFileKind::j, font, strike, bitmap_data, segments, prefix, cache);
    }
}

void build_cell_file_name(char (&name)[256], CellFileKind kind, const Strike& strike,
                          const PrefixBuffer& prefix)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%02dx%2d%s", strike.widthMax, strike.cell_height,
                  kind == CellFileKind::a ? "A.bin" : "J.bin");
    const char* text = is_no_name_mark(prefix) ? "sbit" : prefix.text;
    const int room = static_cast<int>(sizeof name - 1 - std::strlen(suffix));
    std::snprintf(name, sizeof name, "%.*s%s", room, text, suffix);
}

void write_cell_file(CellFileKind kind, const FontImage& font, Strike& strike,
                     std::uint64_t bitmap_data, const SegmentTable& segments,
                     const PrefixBuffer& prefix, CodeGlyphCache& cache)
{
    char name[256];
    build_cell_file_name(name, kind, strike, prefix);
    // Fewer, larger writes; the stream still holds every complete cell when
    // fail exits, since exit flushes it. The buffer is given, not only its
    // size: glibc ignores the size of a buffer it is left to allocate. It is
    // declared first so that it outlives the stream.
    constexpr std::size_t buffer_size = std::size_t(1) << 16;
    std::unique_ptr<char[]> buffer;
    try {
        buffer.reset(new char[buffer_size]);  // left uninitialised: the stream fills it
    } catch (const std::bad_alloc&) {
        fail("malloc");
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name, "wb"));
    if (!file) fail("fopen");
    std::printf("Writing %s\n", name);
    std::setvbuf(file.get(), buffer.get(), _IOFBF, buffer_size);

    int cell = kind == CellFileKind::a ? 0 : a_file_cells;
    const auto write_code = [&](int j1, int j2) {
        // The codes of a J file visit the images in no useful order: the
        // image a few cells on is fetched while this one is made.
        constexpr int ahead = 8;
        if (cell + ahead < a_file_cells + j_file_cells) {
            const GlyphId next = cache.glyphs[static_cast<std::size_t>(cell + ahead)];
            if (next >= 0)
                if (const std::uint8_t* p = glyph_image_hint(font, strike, bitmap_data, next)) prefetch(p);
        }
        GlyphId& g = cache.glyphs[static_cast<std::size_t>(cell++)];
        if (g == CodeGlyphCache::unknown) g = code_to_glyph(font, segments, j1, j2);
        write_code_cell(file.get(), font, strike, bitmap_data, g);
    };
    if (kind == CellFileKind::a) {
        for (int c = 0x20; c <= 0x7F; ++c) write_code(0, c);
        for (int c = 0xA1; c <= 0xDF; ++c) write_code(0, c);
    } else {
        for (int j1 = 0x21; j1 <= 0x7E; ++j1)
            for (int j2 = 0x21; j2 <= 0x7E; ++j2) write_code(j1, j2);
    }
    // Flushed first: some C run-times report a failed final flush of a stream
    // with a buffer of its caller's through fflush only, not fclose.
    const bool flushed = std::fflush(file.get()) == 0;
    if (std::fclose(file.release()) != 0 || !flushed) fail("fclose");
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

void write_code_cell(std::FILE* file, const FontImage& font, Strike& strike,
                     std::uint64_t bitmap_data, GlyphId g)
{
    const int subtable = find_subtable(strike, g);
    if (subtable < 0) {
        write_blank_cell(file, strike);
        return;
    }
    const auto image = locate_glyph(font, strike, subtable, bitmap_data, g);
    if (!image) {
        write_blank_cell(file, strike);
        return;
    }
    write_glyph_cell(file, font, *image, strike);
}
