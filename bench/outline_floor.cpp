// The least a run of the converter with -s must do, as a process of its own:
// read the font whole, find the glyphs the A and J cells reach, have
// FreeType draw each of them once at each size with the flags the converter
// uses, on one core, and write the files the converter's own run wrote, of
// the same sizes, as zeros, into the current folder.
//   outline_floor FONT HINTING SIZES NAME SIZE [NAME SIZE ...]
// HINTING is font, auto or none; SIZES as -s takes them.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cell_layout.h"
#include "cells/code_order.h"

#include "floor_io.h"

const char* const floor_program = "outline_floor";

namespace {

FT_Int32 flags_of(const std::string& hinting)
{
    if (hinting == "auto") return FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO | FT_LOAD_FORCE_AUTOHINT;
    if (hinting == "none") return FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING | FT_LOAD_MONOCHROME;
    return FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO;
}

// Each glyph the cells reach, once, through FreeType's own (3,1) map; a
// character named by its other form only takes that one's glyph.
std::vector<FT_UInt> reached_glyphs(FT_Face face)
{
    std::vector<char> seen(static_cast<std::size_t>(face->num_glyphs) + 1, 0);
    std::vector<FT_UInt> glyphs;
    for (int cell = 0; cell < strike_cells; ++cell) {
        const int unit = cp932_unit_of(code_of_cell(cell));
        if (unit < 0) continue;
        FT_UInt g = FT_Get_Char_Index(face, FT_ULong(unit));
        if (g == 0 && other_form_unit(unit) >= 0) g = FT_Get_Char_Index(face, FT_ULong(other_form_unit(unit)));
        if (g < seen.size() && !seen[g]) {
            seen[g] = 1;
            glyphs.push_back(g);
        }
    }
    return glyphs;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0) {
        std::fputs("usage: outline_floor FONT HINTING SIZES NAME SIZE [NAME SIZE ...]\n", stderr);
        return 1;
    }
    const std::vector<unsigned char> font = read_whole(argv[1]);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) stop("FT_Init_FreeType", argv[1]);
    if (FT_New_Memory_Face(library, font.data(), FT_Long(font.size()), 0, &face) != 0) stop("FT_New_Memory_Face", argv[1]);
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) stop("no Unicode map", argv[1]);
    const std::vector<FT_UInt> glyphs = reached_glyphs(face);
    const FT_Int32 flags = flags_of(argv[2]);
    // Something of every bitmap must reach the output, or drawing could go unused.
    unsigned ink = 0;
    for (const char* size = argv[3]; *size;) {
        char* end = nullptr;
        const unsigned long pixels = std::strtoul(size, &end, 10);
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0) stop("FT_Set_Pixel_Sizes", size);
        for (const FT_UInt g : glyphs) {
            if (FT_Load_Glyph(face, g, flags) != 0) stop("FT_Load_Glyph", argv[1]);
            if (face->glyph->bitmap.rows > 0) ink += face->glyph->bitmap.buffer[0];
        }
        size = *end == ',' ? end + 1 : end;
    }
    volatile unsigned sink = ink;
    (void)sink;
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    write_zero_files(argv, 4, argc);
    return 0;
}
