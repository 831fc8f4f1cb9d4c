#include "strike/glyph_cell.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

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

namespace {

// Pixels of more than one bit: a pixel is set from half intensity up, which
// is its value's top bit, the first of its depth bits in the stream.
void draw_deep_bits(Cell& cell, std::span<const std::uint8_t> bits, std::uint32_t stride, int depth,
                    int r_begin, int r_end, int x0, int x1, int top, int left)
{
    for (int r = r_begin; r < r_end; ++r) {
        std::uint32_t row = 0;
        std::uint32_t bit = stride * static_cast<std::uint32_t>(r) + static_cast<std::uint32_t>(x0 * depth);
        for (int x = x0; x < x1; ++x, bit += static_cast<std::uint32_t>(depth))
            if (bits[bit >> 3] >> (7 - (bit & 7)) & 1) row |= std::uint32_t(0x8000) >> (left + x);
        put_row(cell.bytes + 2 + 2 * (top + r), row);
    }
}

}  // namespace

void draw_bits(Cell& cell, const FontImage& font, std::uint64_t bitmap_pos, int width, int height,
               int top, int left, int depth, bool byte_aligned)
{
    const std::uint64_t w = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(depth);
    const std::uint64_t h = static_cast<std::uint64_t>(height);
    const std::uint64_t row_bits = byte_aligned ? (w + 7) / 8 * 8 : w;
    // Every row is consumed whether or not it lands in the cell, so the
    // bitmap must hold all of them. An empty glyph reads nothing, wherever
    // its bitmap would start.
    const std::uint64_t bitmap_bytes = (row_bits * h + 7) / 8;
    if (bitmap_bytes == 0) return;
    const auto bitmap = read_span(font, bitmap_pos, bitmap_bytes, "glyph bitmap");

    // Only the columns that land in the cell are fetched: at most 16 pixels
    // of a row.
    const int x0 = std::max(0, -left);
    const int x1 = std::min(width, cell_columns - left);
    const int n = x1 - x0;
    const int r_begin = std::max(0, -top);
    const int r_end = std::min(height, cell_rows - top);
    if (n <= 0 || r_begin >= r_end) return;

    // A glyph's bitmap is at most 255 rows of 255 pixels of 8 bits: 32-bit
    // arithmetic suffices.
    const auto stride = static_cast<std::uint32_t>(row_bits);
    if (depth != 1) {
        draw_deep_bits(cell, bitmap, stride, depth, r_begin, r_end, x0, x1, top, left);
        return;
    }
    const int place = cell_columns - (left + x0) - n;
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

int glyph_top(const GlyphMetrics& glyph, const Strike& strike)
{
    return strike.header.cell_height - glyph.height - (glyph.bottom - strike.header.minAfterBL);
}

void write_bit_rows(Cell& cell, const FontImage& font, std::uint64_t bitmap_pos,
                    const GlyphMetrics& glyph, const Strike& strike, bool byte_aligned)
{
    draw_bits(cell, font, bitmap_pos, glyph.width, glyph.height, glyph_top(glyph, strike), glyph.bearingX,
              strike.header.bit_depth, byte_aligned);
}

namespace {

// The metrics and bitmap of an image of one of the simple formats; composite
// formats give false, every other ends the run.
bool read_simple_image(const FontImage& font, const GlyphImage& image, GlyphMetrics& metrics,
                       std::uint64_t& bitmap_pos, bool& byte_aligned)
{
    const std::uint64_t image_pos = image.bitmap_data + image.image_offset;
    // Formats 1, 2, 6 and 7 open with small (5 bytes) or big (8 bytes)
    // metrics; format 5 takes them from its index subtable.
    bitmap_pos = image_pos;
    byte_aligned = image.imageFormat == 1 || image.imageFormat == 6;
    switch (image.imageFormat) {
    case 1:
    case 2:
    case 6:
    case 7: {
        const bool big = image.imageFormat >= 6;
        metrics = read_glyph_metrics(font, image_pos, big ? "bigGlyphMetrics" : "smallGlyphMetrics");
        bitmap_pos += big ? 8 : 5;
        return true;
    }
    case 5:
        // Only index formats 2 and 5 carry the metrics this format leaves out.
        if (!image.has_metrics)
            fail("imageFormat 5 is not supported with indexFormat %d.", image.indexFormat);
        metrics = image.metrics;
        return true;
    case 8:
    case 9:
        return false;
    default:
        fail("imageFormat %d is not supported.", image.imageFormat);
    }
}

constexpr int max_composite_depth = 16;
constexpr int max_components_per_cell = 4096;

// The composites being drawn, outermost first, and the components drawn so
// far for the cell.
struct CompositeWalk {
    GlyphId chain[max_composite_depth];
    int depth = 0;
    int drawn = 0;
};

void draw_composite(Cell& cell, const FontImage& font, Strike& strike, const GlyphImage& image,
                    std::uint64_t count_pos, int top, int left, CompositeWalk& walk);

// Format 8: small metrics, a pad byte, then numComponents; format 9: big
// metrics, then numComponents. The components follow the count.
std::uint64_t components_of(const FontImage& font, const GlyphImage& image, GlyphMetrics* metrics)
{
    const std::uint64_t image_pos = image.bitmap_data + image.image_offset;
    const bool big = image.imageFormat == 9;
    if (metrics) *metrics = read_glyph_metrics(font, image_pos, big ? "bigGlyphMetrics" : "smallGlyphMetrics");
    return image_pos + (big ? 8 : 6);
}

void draw_component(Cell& cell, const FontImage& font, Strike& strike, std::uint64_t bitmap_data,
                    GlyphId g, int top, int left, CompositeWalk& walk)
{
    const auto image = locate_in_strike(font, strike, bitmap_data, g);
    if (!image) return;
    GlyphMetrics metrics;
    std::uint64_t bitmap_pos;
    bool byte_aligned;
    if (read_simple_image(font, *image, metrics, bitmap_pos, byte_aligned)) {
        // Drawn apart and OR-ed in: the row writer stores whole rows.
        Cell part{};
        draw_bits(part, font, bitmap_pos, metrics.width, metrics.height, top, left, strike.header.bit_depth,
                  byte_aligned);
        for (int i = 2; i < cell_size; ++i) cell.bytes[i] |= part.bytes[i];
        return;
    }
    // A composite component's own box is not used: its components are
    // placed from the component's position.
    draw_composite(cell, font, strike, *image, components_of(font, *image, nullptr), top, left, walk);
}

void draw_composite(Cell& cell, const FontImage& font, Strike& strike, const GlyphImage& image,
                    std::uint64_t count_pos, int top, int left, CompositeWalk& walk)
{
    for (int i = 0; i < walk.depth; ++i)
        if (walk.chain[i] == image.glyph) fail("Composite glyph %d contains itself.", image.glyph);
    if (walk.depth == max_composite_depth)
        fail("Composite glyph %d nests deeper than %d levels.", walk.chain[0], max_composite_depth);
    walk.chain[walk.depth++] = image.glyph;
    const std::uint16_t numComponents = read_u16(font, count_pos, "numComponents");
    for (std::uint64_t k = 0; k < numComponents; ++k) {
        if (++walk.drawn > max_components_per_cell)
            fail("Composite glyph %d draws more than %d components.", walk.chain[0], max_components_per_cell);
        const std::uint64_t component = count_pos + 2 + 4 * k;
        const auto glyph = static_cast<GlyphId>(read_u16(font, component, "glyphCode"));
        const int xOffset = read_i8(font, component + 2, "xOffset");
        const int yOffset = read_i8(font, component + 3, "yOffset");
        draw_component(cell, font, strike, image.bitmap_data, glyph, top + yOffset, left + xOffset, walk);
    }
    --walk.depth;
}

}  // namespace

void compose_glyph_cell(Cell& cell, const FontImage& font, const GlyphImage& image, Strike& strike)
{
    cell = Cell{};
    GlyphMetrics metrics;
    std::uint64_t bitmap_pos;
    bool byte_aligned;
    if (read_simple_image(font, image, metrics, bitmap_pos, byte_aligned)) {
        write_cell_header(cell, metrics.advance);
        write_bit_rows(cell, font, bitmap_pos, metrics, strike, byte_aligned);
        return;
    }
    // Its glyph ID matters only to a cycle, and a glyph whose image forms
    // none gives the same cell as every other glyph of that image.
    static_assert(sizeof cell.bytes == std::tuple_size_v<decltype(strike.composite_cells)::mapped_type>);
    const std::uint64_t key = (image.bitmap_data + image.image_offset) << 1 | (image.imageFormat == 9);
    if (const auto drawn = strike.composite_cells.find(key); drawn != strike.composite_cells.end()) {
        std::memcpy(cell.bytes, drawn->second.data(), sizeof cell.bytes);
        return;
    }
    // The composite's metrics place its box, as a glyph's do, and give the
    // advance; its components are drawn from the box's top left.
    const std::uint64_t count_pos = components_of(font, image, &metrics);
    write_cell_header(cell, metrics.advance);
    CompositeWalk walk;
    draw_composite(cell, font, strike, image, count_pos, glyph_top(metrics, strike), metrics.bearingX, walk);
    std::memcpy(strike.composite_cells[key].data(), cell.bytes, sizeof cell.bytes);
}

void compose_blank_cell(Cell& cell, const Strike& strike)
{
    cell = Cell{};
    write_cell_header(cell, strike.header.widthMax);
}
