#include "glyph_cell.h"

#include <algorithm>
#include <cstring>

void write_cell_header(Cell& cell, std::uint8_t advance)
{
    cell.bytes[0] = advance;
    cell.bytes[1] = 0;
}

void write_bit_rows(Cell& cell, const FontImage& font, std::uint64_t bitmap_pos,
                    const GlyphImage& glyph, const Strike& strike, bool byte_aligned)
{
    const std::uint64_t w = glyph.width;
    const std::uint64_t h = glyph.height;
    const std::uint64_t row_bits = byte_aligned ? (w + 7) / 8 * 8 : w;
    // Every row is consumed whether or not it lands in the cell, so the
    // bitmap must hold all of them; nothing past the last used byte is read.
    require_bytes(font, bitmap_pos, (row_bits * h + 7) / 8, "glyph bitmap");

    std::uint16_t rows[cell_rows] = {};
    const int top = strike.cell_height - glyph.height - (glyph.bottom - strike.minAfterBL);
    // Only the columns that land in the cell are fetched: at most 16 bits of
    // a row, which lie in at most three bytes.
    const int x0 = std::max(0, -glyph.bearingX);
    const int x1 = std::min<int>(glyph.width, cell_columns - glyph.bearingX);
    const int n = x1 - x0;
    if (n > 0) {
        for (int r = std::max(0, -top); r < glyph.height && top + r < cell_rows; ++r) {
            const std::uint64_t bit = row_bits * std::uint64_t(r) + std::uint64_t(x0);
            const std::uint64_t first = bit / 8, last = (bit + std::uint64_t(n) - 1) / 8;
            std::uint32_t window = 0;
            for (std::uint64_t p = first; p <= last; ++p)
                window = window << 8 | read_u8(font, bitmap_pos + p, "glyph bitmap");
            const int window_bits = 8 * static_cast<int>(last - first + 1);
            const std::uint32_t field = window >> (window_bits - static_cast<int>(bit % 8) - n) & ((1u << n) - 1);
            rows[top + r] = static_cast<std::uint16_t>(field << (cell_columns - (glyph.bearingX + x0) - n));
        }
    }
    for (int y = 0; y < cell_rows; ++y) {
        cell.bytes[2 + 2 * y] = static_cast<std::uint8_t>(rows[y] & 0xFF);
        cell.bytes[3 + 2 * y] = static_cast<std::uint8_t>(rows[y] >> 8);
    }
}

namespace {

// smallGlyphMetrics (5 bytes) or bigGlyphMetrics (8 bytes) at the image start;
// only their horizontal fields matter for the cell.
void read_image_metrics(const FontImage& font, std::uint64_t pos, bool big, GlyphImage& glyph)
{
    const char* what = big ? "bigGlyphMetrics" : "smallGlyphMetrics";
    require_bytes(font, pos, big ? 8 : 5, what);
    glyph.height = read_u8(font, pos, what);
    glyph.width = read_u8(font, pos + 1, what);
    glyph.bearingX = read_i8(font, pos + 2, what);
    glyph.bottom = read_i8(font, pos + 3, what) - glyph.height;
    glyph.advance = read_u8(font, pos + 4, what);
}

}  // namespace

void write_glyph_cell(std::FILE* file, const FontImage& font, const GlyphImage& image,
                      const Strike& strike)
{
    const std::uint64_t image_pos = image.bitmap_data + image.image_offset;
    GlyphImage glyph = image;
    Cell cell{};
    switch (image.imageFormat) {
    case 1:
    case 2:
        read_image_metrics(font, image_pos, false, glyph);
        write_cell_header(cell, glyph.advance);
        write_bit_rows(cell, font, image_pos + 5, glyph, strike, image.imageFormat == 1);
        break;
    case 6:
    case 7:
        read_image_metrics(font, image_pos, true, glyph);
        write_cell_header(cell, glyph.advance);
        write_bit_rows(cell, font, image_pos + 8, glyph, strike, image.imageFormat == 6);
        break;
    case 5:
        // Only index formats 2 and 5 carry the metrics this format leaves out.
        if (!image.has_metrics)
            fail("imageFormat 5 is not supported with indexFormat %d.", image.indexFormat);
        write_cell_header(cell, glyph.advance);
        write_bit_rows(cell, font, image_pos, glyph, strike, false);
        break;
    default:
        fail("imageFormat %d is not supported.", image.imageFormat);
    }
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
    if (std::fwrite(cell.bytes, 1, cell_size, file) != cell_size) fail("fwrite");
}
