#include "cells/draw_bits.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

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

// The rows and columns of a bitmap that land in the cell.
struct Clip {
    int x0, x1;            // columns [x0, x1)
    int r_begin, r_end;    // rows [r_begin, r_end)
};

// Pixels one at a time, for any depth and either bit order: a pixel is set
// from half intensity up, which is its value's top bit, the first of its
// depth bits in the stream.
void draw_each_pixel(Cell& cell, std::span<const std::uint8_t> bits, const BitmapShape& shape, const Clip& clip,
                     int top, int left)
{
    const std::uint64_t stride = shape.row_bits;
    const auto depth = static_cast<std::uint64_t>(shape.depth);
    for (int r = clip.r_begin; r < clip.r_end; ++r) {
        std::uint32_t row = 0;
        std::uint64_t bit = stride * static_cast<std::uint64_t>(r) + static_cast<std::uint64_t>(clip.x0) * depth;
        for (int x = clip.x0; x < clip.x1; ++x, bit += depth) {
            const unsigned place = shape.order == BitOrder::msb_first ? 7 - (bit & 7) : (bit & 7);
            if (bits[static_cast<std::size_t>(bit >> 3)] >> place & 1) row |= std::uint32_t(0x8000) >> (left + x);
        }
        put_row(cell.bytes + cell_row_offset(top + r), row);
    }
}

// One-bit rows, leftmost pixel in each byte's top bit: the field's n bits are
// the top of a window shifted left by the bit's place in its byte; one shift
// and a mask put them in the cell.
void draw_msb_bits(Cell& cell, const FontImage& font, std::uint64_t pos, std::span<const std::uint8_t> bitmap,
                   const BitmapShape& shape, const Clip& clip, int top, int left)
{
    const auto stride = static_cast<std::uint32_t>(shape.row_bits);
    const int n = clip.x1 - clip.x0;
    const int place = cell_columns - (left + clip.x0) - n;
    const int down = 32 - n - place;
    const std::uint32_t mask = ((std::uint32_t(1) << n) - 1) << place;
    const std::uint8_t* bits = bitmap.data();
    std::uint8_t* out = cell.bytes + cell_row_offset(top + clip.r_begin);
    std::uint8_t* const end = cell.bytes + cell_row_offset(top + clip.r_end);
    std::uint32_t bit = stride * static_cast<std::uint32_t>(clip.r_begin) + static_cast<std::uint32_t>(clip.x0);
    // A window takes up to seven bytes past a row's first, which may belong
    // to later rows or lie past the bitmap; their bits are shifted out and
    // masked off. Past the file they are not read: the careful loop stands in
    // for a bitmap that ends within seven bytes of it.
    if (bytes_after(font, pos) >= bitmap.size() + 7) {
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
        put_row(out, ((window << (bit & 7)) >> down) & mask);
    }
}

}  // namespace

void draw_bits(Cell& cell, const FontImage& font, std::uint64_t pos, const BitmapShape& shape, int top, int left)
{
    // Every row is consumed whether or not it lands in the cell, so the
    // bitmap must hold all of them. An empty glyph reads nothing, wherever
    // its bitmap would start.
    const std::uint64_t bitmap_bytes = (shape.row_bits * static_cast<std::uint64_t>(shape.height) + 7) / 8;
    if (bitmap_bytes == 0) return;
    const auto bitmap = read_span(font, pos, bitmap_bytes, "glyph bitmap");

    // Only the columns that land in the cell are fetched: at most 16 pixels
    // of a row.
    const Clip clip{std::max(0, -left), std::min(shape.width, cell_columns - left), std::max(0, -top),
                    std::min(shape.height, cell_rows - top)};
    if (clip.x1 <= clip.x0 || clip.r_begin >= clip.r_end) return;
    // The bitmap holds the rows it claims, and the fast loop's bit positions
    // must fit 32 bits: every front end's glyphs are far smaller.
    if (shape.depth == 1 && shape.order == BitOrder::msb_first && shape.row_bits * std::uint64_t(shape.height) < (1ull << 31))
        draw_msb_bits(cell, font, pos, bitmap, shape, clip, top, left);
    else
        draw_each_pixel(cell, bitmap, shape, clip, top, left);
}
