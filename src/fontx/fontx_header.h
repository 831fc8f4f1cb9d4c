#pragma once

#include <cstdint>
#include <vector>

#include "font_image.h"

// How a FONTX2 file's codes stand for the cells.
enum class FontxCodes {
    single_byte,  // code flag 0: 256 glyphs, one a byte
    shift_jis,    // code flag 1, every block at or above 0x8140
    unicode,      // code flag 1 with a block below 0x8140: code page 932's UTF-16 units
};

struct FontxBlock {
    std::uint16_t start;
    std::uint16_t end;
};

// The header and block table of a FONTX2 file, read as far as the kind of
// its codes: the blocks are not yet checked, nor the glyphs found.
struct FontxHeader {
    std::uint8_t XSize;  // width, and every glyph's advance
    std::uint8_t YSize;  // height
    FontxCodes codes;
    unsigned declared_count;      // the block count's byte
    std::vector<FontxBlock> blocks;  // as many as the count read from the file's size
    std::uint64_t glyphs_pos;     // the first glyph
    std::uint64_t glyph_bytes;    // each glyph's
};

constexpr std::uint64_t fontx_name_pos = 6;
constexpr std::uint64_t fontx_name_bytes = 8;

// Ends through fail where the header or the block table lies outside the
// file, or where the width, height or code flag cannot be drawn from.
FontxHeader read_fontx_header(const FontImage& font);

// Ends through fail at a block whose start is past its end, or at glyphs
// that lie outside the file.
void check_fontx_glyphs(const FontImage& font, const FontxHeader& header);
