#pragma once

// FONTX2 fonts made field by field, for the tests and the fuzzer's seeds.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "font_builder.h"

inline void put_le16(Bytes& b, unsigned v)
{
    put_u8(b, v & 0xFF);
    put_u8(b, v >> 8 & 0xFF);
}

// The text's bytes as they stand, zero bytes too.
inline void put_text(Bytes& b, const std::string& text)
{
    for (const char c : text) put_u8(b, static_cast<unsigned char>(c));
}

// A glyph of width columns and height rows: the picture's rows of '#' (set)
// and anything else (clear) top down, each padded to whole bytes with the
// leftmost pixel in the top bit; rows and columns past the picture clear.
inline Bytes fontx_glyph(int width, int height, const std::vector<std::string>& rows = {})
{
    Bytes g;
    const int row_bytes = (width + 7) / 8;
    for (int r = 0; r < height; ++r)
        for (int byte = 0; byte < row_bytes; ++byte) {
            unsigned bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const std::size_t x = std::size_t(byte * 8 + bit);
                const bool set = r < int(rows.size()) && x < rows[std::size_t(r)].size() &&
                                 int(x) < width && rows[std::size_t(r)][x] == '#';
                if (set) bits |= 0x80u >> bit;
            }
            put_u8(g, bits);
        }
    return g;
}

struct FontxBlockSpec {
    std::uint16_t start;
    std::uint16_t end;
};

// A single-byte font's 17-byte header.
inline Bytes fontx_single_byte_header(const std::string& name, int width, int height)
{
    Bytes f;
    put_text(f, "FONTX2");   // signature
    put_text(f, name);       // name, 8 bytes
    put_u8(f, width);        // XSize
    put_u8(f, height);       // YSize
    put_u8(f, 0);            // code flag: single-byte
    return f;
}

// A double-byte font's header and block table, its count's low byte as
// public converters write it.
inline Bytes fontx_double_byte_header(const std::string& name, int width, int height,
                                      const std::vector<FontxBlockSpec>& blocks)
{
    Bytes f;
    put_text(f, "FONTX2");              // signature
    put_text(f, name);                  // name, 8 bytes
    put_u8(f, width);                   // XSize
    put_u8(f, height);                  // YSize
    put_u8(f, 1);                       // code flag: double-byte
    put_u8(f, blocks.size() & 0xFF);    // block count
    for (const FontxBlockSpec& b : blocks) {
        put_le16(f, b.start);           // block start
        put_le16(f, b.end);             // block end
    }
    return f;
}

inline std::size_t fontx_glyph_count(const std::vector<FontxBlockSpec>& blocks)
{
    std::size_t n = 0;
    for (const FontxBlockSpec& b : blocks) n += std::size_t(b.end - b.start) + 1;
    return n;
}

// Glyph i as a picture of width columns: i's bits from the top bit of row 0
// down, then a full row, so that every glyph of a test font differs.
inline std::vector<std::string> numbered_rows(int i, int width)
{
    std::string bits(std::size_t(width), '.');
    for (int x = 0; x < width && x < 16; ++x)
        if (i >> (std::min(width, 16) - 1 - x) & 1) bits[std::size_t(x)] = '#';
    return {bits, std::string(std::size_t(width), '#')};
}
