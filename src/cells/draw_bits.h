#pragma once

#include <cstdint>

#include "cells/cell.h"
#include "font_image.h"

// Which bit of a bitmap byte holds its leftmost pixel.
enum class BitOrder { msb_first, lsb_first };

// A glyph bitmap: height rows of width pixels of depth bits, each row
// row_bits after the one before it.
struct BitmapShape {
    int width;
    int height;
    int depth;  // 1, 2, 4 or 8
    std::uint64_t row_bits;
    BitOrder order;
};

// Rows of whole bytes, or rows that follow on bit after bit.
inline std::uint64_t row_bits_of(int width, int depth, bool byte_aligned)
{
    const std::uint64_t w = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(depth);
    return byte_aligned ? (w + 7) / 8 * 8 : w;
}

// Draws the bitmap at pos with its top-left pixel on cell row top and column
// left, pixels outside the cell dropped; a pixel of more than one bit is set
// from half intensity up. Every row must lie in the file, whether or not it
// lands in the cell. The rows it reaches must be zero on entry; it stores them
// whole.
void draw_bits(Cell& cell, const FontImage& font, std::uint64_t pos, const BitmapShape& shape, int top, int left);
