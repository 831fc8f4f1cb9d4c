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
    // An empty glyph reads nothing, wherever its bitmap would start.
    const std::uint64_t bitmap_bytes = (row_bits * h + 7) / 8;
    const auto bitmap = bitmap_bytes == 0 ? std::span<const std::uint8_t>()
                                          : read_span(font, bitmap_pos, bitmap_bytes, "glyph bitmap");

    std::memset(cell.bytes + 2, 0, cell_size - 2);
    const int top = strike.cell_height - glyph.height - (glyph.bottom - strike.minAfterBL);
    // Only the columns that land in the cell are fetched: at most 16 bits of
    // a row, which lie in at most three bytes.
    const int x0 = std::max(0, -glyph.bearingX);
    const int x1 = std::min<int>(glyph.width, cell_columns - glyph.bearingX);
    const int n = x1 - x0;
    if (n > 0) {
        // A glyph's bitmap is at most 255 rows of 2040 bits: 32-bit arithmetic suffices.
        const auto stride = static_cast<std::uint32_t>(row_bits);
        const int place = cell_columns - (glyph.bearingX + x0) - n;
        const auto size = static_cast<std::uint32_t>(bitmap.size());
        const int r_end = std::min<int>(glyph.height, cell_rows - top);
        for (int r = std::max(0, -top); r < r_end; ++r) {
            const std::uint32_t bit = stride * static_cast<std::uint32_t>(r) + static_cast<std::uint32_t>(x0);
            const std::uint32_t byte = bit >> 3, skip = bit & 7;
            // Bytes past the row's last bit but inside the bitmap are read too:
            // they belong to later rows, so nothing past the glyph is touched.
            std::uint32_t window = std::uint32_t(bitmap[byte]) << 16;
            if (byte + 1 < size) window |= std::uint32_t(bitmap[byte + 1]) << 8;
            if (byte + 2 < size) window |= bitmap[byte + 2];
            const std::uint32_t field = ((window << skip) & 0xFFFFFF) >> (24 - n);
            const std::uint32_t row = field << place;
            cell.bytes[2 + 2 * (top + r)] = static_cast<std::uint8_t>(row & 0xFF);
            cell.bytes[3 + 2 * (top + r)] = static_cast<std::uint8_t>(row >> 8);
        }
    }
}

namespace {

// smallGlyphMetrics (5 bytes) or bigGlyphMetrics (8 bytes) at the image start;
// only their horizontal fields matter for the cell.
void read_image_metrics(const FontImage& font, std::uint64_t pos, bool big, GlyphImage& glyph)
{
    const char* what = big ? "bigGlyphMetrics" : "smallGlyphMetrics";
    require_bytes(font, pos, 5, what);  // bigGlyphMetrics' vertical fields are never read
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
#ifdef __GLIBC__
    // One thread writes each file: the stream's lock buys nothing per cell.
    if (fwrite_unlocked(cell.bytes, 1, cell_size, file) != cell_size) fail("fwrite");
#else
    if (std::fwrite(cell.bytes, 1, cell_size, file) != cell_size) fail("fwrite");
#endif
}
