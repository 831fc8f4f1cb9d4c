/*
 * Holds the one table that ties a font format's recogniser to its reader and, for the first row
 * alone, an outline drawer. Lookup and the printed list of kinds both walk it, so a new row
 * reaches both.
 */
#include "driver/font_kinds.h"

#include "fontx/fontx_font.h"
#include "outline/outline_font.h"
#include "sfnt/sfnt_font.h"
#include "sfnt/table_list.h"
#include "x11/bdf_reader.h"
#include "x11/pcf_reader.h"
#include "x11/x11_strikes.h"

namespace {

// Each recogniser looks at the first bytes alone, and no two take the same
// file.
constexpr FontKindRow rows[] = {
    {"TrueType or OpenType with bitmaps and their collections", is_sfnt_file, read_sfnt_fonts, draw_outline_fonts},
    {"BDF", is_bdf, read_x11_fonts, nullptr},
    {"PCF", is_pcf, read_x11_fonts, nullptr},
    {"FONTX2", is_fontx, read_fontx_fonts, nullptr},
};

}  // namespace

std::span<const FontKindRow> font_kinds()
{
    // The table has static storage, so this span and the pointer find_font_kind returns stay valid
    // throughout the run.
    return rows;
}

const FontKindRow* find_font_kind(const FontImage& font)
{
    for (const FontKindRow& row : rows)
        if (row.recognise(font)) return &row;
    return nullptr;
}

std::string font_kind_names()
{
    std::string names;
    for (const FontKindRow& row : rows) {
        if (!names.empty()) names += ", ";
        names += row.name;
    }
    return names;
}
