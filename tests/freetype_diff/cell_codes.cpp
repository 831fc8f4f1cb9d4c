/*
 * Builds the list of characters the A and J files hold, finds the glyph a font's cmap gives each
 * one, and formats cells and file names for comparison and reports. The two list builders yield
 * Code entries, which cell_glyph then looks up one at a time. No state is kept between calls.
 */
#include "cell_codes.h"

#include <algorithm>
#include <cstdio>

#include "cells/cp932_table.h"
#include "support/shift_jis_oracle.h"

std::string hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

Library open_freetype()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::printf("FT_Init_FreeType failed\n");
        return nullptr;
    }
    // The Library must outlive each Face opened from it, since FT_Done_FreeType also destroys the
    // faces still open.
    return Library(library);
}

int other_unicode_form(const Code& code)
{
    // By character: code page 932 reads U+FFE2 at two J cells.
    struct Form {
        int unit, other;
    };
    static const Form forms[] = {
        {0xFF5E, 0x301C}, {0x2225, 0x2016}, {0xFF0D, 0x2212}, {0xFFE0, 0x00A2},
        {0xFFE1, 0x00A3}, {0xFFE2, 0x00AC}, {0x005C, 0x00A5}, {0x007E, 0x203E},
    };
    // Matches one way only: U+FF5E gives U+301C, but U+301C gives -1, as does a unit of -1.
    for (const Form& f : forms)
        if (f.unit == code.unit) return f.other;
    return -1;
}

std::vector<Code> a_file_codes()
{
    std::vector<Code> codes;
    auto add = [&](int c) {
        codes.push_back({"byte 0x" + hex(c, 2), cp932_single_to_utf16(static_cast<std::uint8_t>(c)), 0, 0, c});
    };
    for (int c = 0x20; c <= 0x7F; ++c) add(c);
    for (int c = 0xA1; c <= 0xDF; ++c) add(c);
    return codes;
}

std::vector<Code> j_file_codes()
{
    std::vector<Code> codes;
    for (int j1 = 0x21; j1 <= 0x7E; ++j1)
        for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
            // Row by row, so JIS 0x2121 is entry 0 and 0x2221 entry 94; codes without a character
            // keep their place.
            const auto [lead, trail] = shift_jis_of(j1, j2);
            codes.push_back({"JIS 0x" + hex(j1, 2) + hex(j2, 2) + " (Shift_JIS 0x" + hex(lead, 2) +
                                 hex(trail, 2) + ")",
                             cp932_double_to_utf16(static_cast<std::uint8_t>(lead),
                                                   static_cast<std::uint8_t>(trail)),
                             j1, j2});
        }
    return codes;
}

std::string show_cell(const std::uint8_t* cell)
{
    std::string text = "advance " + std::to_string(cell[0]) + "/" + std::to_string(cell[1]) + " rows";
    // Reads 32 bytes in all, each row low byte first: 0x34, 0x12 prints as 1234.
    for (int y = 0; y < 15; ++y) text += " " + hex(unsigned(cell[2 + 2 * y] | cell[3 + 2 * y] << 8), 4);
    return text;
}

std::string kelmu_file_name(const std::string& prefix, const StrikeInfo& strike, char kind)
{
    char suffix[32];
    // Height is padded with a space, not a zero: 8 by 9 of kind A gives "08x 9A.bin".
    std::snprintf(suffix, sizeof suffix, "%02dx%2d%c.bin", strike.widthMax, strike.cell_height, kind);
    // The tool keeps the whole name within 255 characters by cutting the prefix.
    const std::string tail = suffix;
    return prefix.substr(0, std::min<std::size_t>(prefix.size(), 255 - tail.size())) + tail;
}

int cell_glyph(const UnicodeCmap& cmap, const Code& code)
{
    if (code.unit < 0) return -1;
    const int g = cmap_glyph(cmap, std::uint32_t(code.unit));
    const int other = other_unicode_form(code);
    if (g > 0 || other < 0) return g;
    const int h = cmap_glyph(cmap, std::uint32_t(other));
    // When neither form is drawn, the first lookup's result stands.
    return h > 0 ? h : g;
}
