/*
 * Works out from FreeType what each cell of an X11 font should look like, as the reference the
 * front end's output is compared with. open_x11_oracle must succeed first: it picks the rule by
 * charset, selects the charmap and size, and fills the strike. After that a cell's code becomes
 * one or two font codes, those become a glyph, and the glyph or a blank becomes the expected cell.
 * The face's single glyph slot is shared, so loading a glyph replaces the one before.
 */
#include "x11_oracle.h"

#include <algorithm>
#include <cctype>

#include FT_BDF_H

#include "cell_layout.h"
#include "cells/code_order.h"

namespace {

std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The code to look up in the font's charmap, or -1 when the charset cannot hold the cell. A
// nonzero j1 marks a two-byte code, so j1 0x21 with j2 0x22 gives 0x2122 in a JIS X 0208 font and
// -1 in a JIS X 0201 one.
int own_code(const X11Oracle& o, const Code& code)
{
    switch (o.rule) {
    case X11Rule::jis_x0208: return code.j1 ? code.j1 << 8 | code.j2 : -1;
    case X11Rule::jis_x0201: return code.j1 ? -1 : code.byte;
    case X11Rule::unicode: return code.unit <= o.last_unicode ? code.unit : -1;
    }
    return -1;
}

// For a line taller than the cell: the rows from the highest ink of the
// glyphs FreeType gives for the cells' codes down to the lowest, as (top,
// bottom), or nothing when none has ink.
std::optional<std::pair<int, int>> oracle_ink(const X11Oracle& o, const std::vector<Code>& a_codes,
                                              const std::vector<Code>& j_codes)
{
    std::optional<std::pair<int, int>> span;
    for (const auto* codes : {&a_codes, &j_codes})
        for (const Code& code : *codes) {
            const unsigned glyph = x11_oracle_glyph(o, code);
            if (glyph == 0 || FT_Load_Glyph(o.face, glyph, FT_LOAD_DEFAULT) != 0) continue;
            const FT_GlyphSlot slot = o.face->glyph;
            // Glyphs without a bitmap, such as a space, would otherwise stretch the span with rows
            // that hold no ink.
            if (slot->bitmap.rows == 0 || slot->bitmap.width == 0) continue;
            // Rows are counted up from the baseline and bottom lies just below the last one: a top
            // of 12 with 14 rows gives -2, and the difference is the height.
            const int top = slot->bitmap_top, bottom = slot->bitmap_top - int(slot->bitmap.rows);
            if (!span) span = {top, bottom};
            span->first = std::max(span->first, top);
            span->second = std::min(span->second, bottom);
        }
    return span;
}

}  // namespace

// Looks for a second JIS code with the same code page 932 character, for a cell outside the rows
// in_jis accepts. A cell in row 0x2D is searched for; one in row 0x30 is not, and gives -1. The
// lowest matching code is returned.
int jis_twin(const Code& code)
{
    const auto in_jis = [](int j1) { return (j1 >= 0x21 && j1 <= 0x28) || (j1 >= 0x30 && j1 <= 0x74); };
    if (code.j1 == 0 || code.unit < 0 || in_jis(code.j1)) return -1;
    for (int j1 = 0x21; j1 <= 0x74; ++j1) {
        if (!in_jis(j1)) continue;
        for (int j2 = 0x21; j2 <= 0x7E; ++j2)
            if (cp932_unit_of({j1, j2}) == code.unit) return j1 << 8 | j2;
    }
    return -1;
}

std::pair<int, int> x11_oracle_codes(const X11Oracle& o, const Code& code)
{
    // Stays -1 for a JIS X 0201 font, which has no second form to try.
    int other = -1;
    if (o.rule == X11Rule::jis_x0208) other = jis_twin(code);
    if (o.rule == X11Rule::unicode) {
        other = other_unicode_form(code);
        // The other form must lie in the charset too: with a limit of 0xFF, a form at 0xFF5E is
        // dropped.
        if (other > o.last_unicode) other = -1;
    }
    return {own_code(o, code), other};
}

unsigned x11_oracle_glyph(const X11Oracle& o, const Code& code, bool* twin)
{
    const auto [font_code, other] = x11_oracle_codes(o, code);
    // Glyph 0 is FreeType's answer for an unmapped code. The -1 must be caught before the cast,
    // which would make it a huge character code.
    unsigned glyph = font_code >= 0 ? FT_Get_Char_Index(o.face, FT_ULong(font_code)) : 0;
    if (glyph != 0 || other < 0) return glyph;
    glyph = FT_Get_Char_Index(o.face, FT_ULong(other));
    // twin is written only when the second code is tried, so the caller must set it beforehand.
    if (twin) *twin = glyph != 0;
    return glyph;
}

Expected x11_oracle_cell(const X11Oracle& o, const Code& code, bool* twin)
{
    const unsigned glyph = x11_oracle_glyph(o, code, twin);
    if (glyph == 0) return {CellSource::unmapped, blank_cell(o.strike), 0, {}};
    return glyph_cell(o.face, glyph, o.strike);
}

std::string open_x11_oracle(FT_Face face, const std::vector<Code>& a_codes, const std::vector<Code>& j_codes,
                            X11Oracle& o)
{
    // Clears what an earlier font left, such as ink_rows, which is set only for tall lines.
    o = X11Oracle{};
    o.face = face;
    const char* encoding = nullptr;
    const char* registry = nullptr;
    if (FT_Get_BDF_Charset_ID(face, &encoding, &registry) != 0 || !encoding || !registry)
        return "no CHARSET_REGISTRY and CHARSET_ENCODING";
    // The result is a copy in lower case, so the comparisons below ignore the font's spelling.
    o.charset = lower(std::string(registry) + "-" + encoding);
    if (o.charset.rfind("jisx0208", 0) == 0 || o.charset.rfind("jisx0213", 0) == 0) o.rule = X11Rule::jis_x0208;
    else if (o.charset == "jisx0201.1976-0") o.rule = X11Rule::jis_x0201;
    else if (o.charset == "iso8859-1") o.last_unicode = 0xFF;
    else if (o.charset == "iso646.1991-irv") o.last_unicode = 0x7E;
    else if (o.charset != "iso10646-1") return "charset " + o.charset + " is not one the oracle reads";
    // One charmap by the font's own codes, one size.
    if (face->num_charmaps != 1 || FT_Set_Charmap(face, face->charmaps[0]) != 0 || face->num_fixed_sizes != 1 ||
        FT_Select_Size(face, 0) != 0)
        return "not one charmap and one size in FreeType";
    const FT_Size_Metrics& metrics = face->size->metrics;
    // The metrics are in 1/64 pixel: 896 becomes 14 and a descender of -128 becomes -2, for a
    // height of 16.
    o.strike.ascender = int(metrics.ascender >> 6);
    o.strike.descender = int(metrics.descender >> 6);
    o.strike.line_bottom = o.strike.descender;
    o.strike.cell_height = o.strike.ascender - o.strike.descender;
    // The width covers every glyph of the face that loads, not just those the cells reach.
    int widest = 0;
    for (FT_Long g = 0; g < face->num_glyphs; ++g)
        if (FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_DEFAULT) == 0)
            widest = std::max(widest, int(face->glyph->advance.x >> 6));
    o.strike.widthMax = std::clamp(widest, 0, 255);
    // A line taller than the cell is measured on the glyphs the cells reach.
    if (o.strike.cell_height > cell_rows) {
        // This needs the rule, charmap and size set above, since it loads glyphs through the
        // cells' codes.
        const auto ink = oracle_ink(o, a_codes, j_codes);
        // Having a value at all marks the line as too tall, so a font without ink gets 0 rather
        // than nothing.
        o.ink_rows = ink ? ink->first - ink->second : 0;
        if (ink && *o.ink_rows <= cell_rows) {
            // Ink from 13 down to -2 makes a line of 15 rows with its ascender at 13. If the ink
            // does not fit either, the font's own line stays and the height remains above
            // cell_rows.
            o.strike.ascender = ink->first;
            o.strike.line_bottom = ink->second;
            o.strike.cell_height = *o.ink_rows;
        }
    }
    return "";
}
