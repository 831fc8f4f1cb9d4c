#include "glyph_cell.h"

#include <algorithm>
#include <bit>
#include <cstring>

void write_cell_header(Cell& cell, std::uint8_t advance)
{
    cell.bytes[0] = advance;
    cell.bytes[1] = 0;
}

namespace {

// A cell row: a little-endian word.
inline void put_row(std::uint8_t* out, std::uint32_t row)
{
    if constexpr (std::endian::native == std::endian::little) {
        const auto word = static_cast<std::uint16_t>(row);
        std::memcpy(out, &word, 2);
    } else {
        out[0] = static_cast<std::uint8_t>(row);
        out[1] = static_cast<std::uint8_t>(row >> 8);
    }
}

// Eight bitmap bytes as one big-endian word.
inline std::uint64_t load_window(const std::uint8_t* p)
{
    return std::uint64_t(p[0]) << 56 | std::uint64_t(p[1]) << 48 | std::uint64_t(p[2]) << 40 |
           std::uint64_t(p[3]) << 32 | std::uint64_t(p[4]) << 24 | std::uint64_t(p[5]) << 16 |
           std::uint64_t(p[6]) << 8 | std::uint64_t(p[7]);
}

}  // namespace

void write_bit_rows(Cell& cell, const FontImage& font, std::uint64_t bitmap_pos,
                    const GlyphMetrics& glyph, const Strike& strike, bool byte_aligned)
{
    const std::uint64_t w = glyph.width;
    const std::uint64_t h = glyph.height;
    const std::uint64_t row_bits = byte_aligned ? (w + 7) / 8 * 8 : w;
    // Every row is consumed whether or not it lands in the cell, so the
    // bitmap must hold all of them. An empty glyph reads nothing, wherever
    // its bitmap would start.
    const std::uint64_t bitmap_bytes = (row_bits * h + 7) / 8;
    if (bitmap_bytes == 0) return;
    const auto bitmap = read_span(font, bitmap_pos, bitmap_bytes, "glyph bitmap");

    const int top = strike.cell_height - glyph.height - (glyph.bottom - strike.minAfterBL);
    // Only the columns that land in the cell are fetched: at most 16 bits of
    // a row, which lie in at most three bytes.
    const int x0 = std::max(0, -glyph.bearingX);
    const int x1 = std::min<int>(glyph.width, cell_columns - glyph.bearingX);
    const int n = x1 - x0;
    const int r_begin = std::max(0, -top);
    const int r_end = std::min<int>(glyph.height, cell_rows - top);
    if (n <= 0 || r_begin >= r_end) return;

    // A glyph's bitmap is at most 255 rows of 2040 bits: 32-bit arithmetic suffices.
    const auto stride = static_cast<std::uint32_t>(row_bits);
    const int place = cell_columns - (glyph.bearingX + x0) - n;
    // The field's n bits are the top of a 32-bit window shifted left by the
    // bit's place in its byte; one shift and a mask put them in the cell.
    const int down = 32 - n - place;
    const std::uint32_t mask = ((std::uint32_t(1) << n) - 1) << place;
    const std::uint8_t* bits = bitmap.data();
    std::uint8_t* out = cell.bytes + 2 + 2 * (top + r_begin);
    std::uint8_t* const end = cell.bytes + 2 + 2 * (top + r_end);
    std::uint32_t bit = stride * static_cast<std::uint32_t>(r_begin) + static_cast<std::uint32_t>(x0);
    // A window takes up to seven bytes past a row's first, which may belong
    // to later rows or lie past the bitmap; their bits are shifted out and
    // masked off. Past the file they are not read: the careful loop stands in
    // for a bitmap that ends within seven bytes of it.
    if (bytes_after(font, bitmap_pos) >= bitmap_bytes + 7) {
        // Rows of up to 16 bits: three of them, with the first's offset in
        // its byte, fit in 55 bits, so one 64-bit window serves three rows.
        const int down64 = down + 32;
        if (stride <= 16) {
            const int down1 = down64 - static_cast<int>(stride), down2 = down1 - static_cast<int>(stride);
            for (; end - out >= 6; bit += 3 * stride, out += 6) {
                const std::uint64_t window = load_window(bits + (bit >> 3)) << (bit & 7);
                put_row(out, static_cast<std::uint32_t>(window >> down64) & mask);
                put_row(out + 2, static_cast<std::uint32_t>(window >> down1) & mask);
                put_row(out + 4, static_cast<std::uint32_t>(window >> down2) & mask);
            }
        }
        for (; out != end; bit += stride, out += 2) {
            const std::uint64_t window = load_window(bits + (bit >> 3)) << (bit & 7);
            put_row(out, static_cast<std::uint32_t>(window >> down64) & mask);
        }
        return;
    }
    const auto size = static_cast<std::uint32_t>(bitmap.size());
    for (; out != end; bit += stride, out += 2) {
        const std::uint32_t byte = bit >> 3;
        std::uint32_t window = std::uint32_t(bits[byte]) << 24;
        if (byte + 1 < size) window |= std::uint32_t(bits[byte + 1]) << 16;
        if (byte + 2 < size) window |= std::uint32_t(bits[byte + 2]) << 8;
        const std::uint32_t row = ((window << (bit & 7)) >> down) & mask;
        put_row(out, row);
    }
}

void write_glyph_cell(std::FILE* file, const FontImage& font, const GlyphImage& image,
                      const Strike& strike)
{
    const std::uint64_t image_pos = image.bitmap_data + image.image_offset;
    // Formats 1, 2, 6 and 7 open with small (5 bytes) or big (8 bytes)
    // metrics; format 5 takes them from its index subtable.
    GlyphMetrics own;
    const GlyphMetrics* glyph = &own;
    std::uint64_t bitmap_pos = image_pos;
    switch (image.imageFormat) {
    case 1:
    case 2:
    case 6:
    case 7: {
        const bool big = image.imageFormat >= 6;
        own = read_glyph_metrics(font, image_pos, big ? "bigGlyphMetrics" : "smallGlyphMetrics");
        bitmap_pos += big ? 8 : 5;
        break;
    }
    case 5:
        // Only index formats 2 and 5 carry the metrics this format leaves out.
        if (!image.has_metrics)
            fail("imageFormat 5 is not supported with indexFormat %d.", image.indexFormat);
        glyph = &image.metrics;
        break;
    default:
        fail("imageFormat %d is not supported.", image.imageFormat);
    }
    Cell cell{};
    write_cell_header(cell, glyph->advance);
    write_bit_rows(cell, font, bitmap_pos, *glyph, strike, image.imageFormat == 1 || image.imageFormat == 6);
    put_cell(file, cell);
}

void write_blank_cell(std::FILE* file, const Strike& strike)
{
    Cell cell{};
    write_cell_header(cell, strike.widthMax);
    put_cell(file, cell);
}

void put_cell(std::FILE* file, const Cell& cell)
{
#ifdef __GLIBC__
    // One thread writes each file: the stream's lock buys nothing per cell.
    if (fwrite_unlocked(cell.bytes, 1, cell_size, file) != cell_size) fail("fwrite");
#else
    if (std::fwrite(cell.bytes, 1, cell_size, file) != cell_size) fail("fwrite");
#endif
}
