#pragma once

// The cell the tool makes for one glyph of strike 0 of a built font.

#include <gtest/gtest.h>


#include "font_builder.h"
#include "cells/cell_file.h"
#include "cells/code_order.h"
#include "cells/file_name.h"
#include "pipeline/compose_ahead.h"
#include "sfnt/glyph_image.h"
#include "sfnt/strike.h"
#include "support/cell_picture.h"
#include "support/font_image_of.h"

// The cell compose_code_cell makes for glyph g of strike 0 of a font laid
// out by bitmap_font without a name (cmap, EBLC, EBDT), or with EBLC and EBDT
// at the directory entries given.
inline Bytes written_cell(const Bytes& bytes, GlyphId g, std::size_t eblc_entry = 1, std::size_t ebdt_entry = 2)
{
    const FontImage font = font_image(bytes);
    const std::uint64_t eblc = table_offset(bytes, eblc_entry);
    const std::uint64_t ebdt = table_offset(bytes, ebdt_entry);
    Strike strike{};
    EXPECT_TRUE(load_strike(font, eblc, 0, strike));
    Cell cell{};
    compose_code_cell(cell, font, strike, ebdt, g);
    return Bytes(cell.bytes, cell.bytes + cell_size);
}

inline Picture cell_of(const Bytes& bytes, GlyphId g, std::size_t eblc_entry = 1, std::size_t ebdt_entry = 2)
{
    const Bytes cell = written_cell(bytes, g, eblc_entry, ebdt_entry);
    EXPECT_EQ(cell.size(), 32u);
    if (cell.size() != 32) return {};
    return picture_of(cell.data());
}
