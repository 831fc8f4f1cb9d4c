/*
 * Builds the 32-byte cell a strike should give for a character or glyph, from the bitmap FreeType
 * loads. expected_cell finds the glyph and checks it against the caller's own cmap reading, then
 * glyph_cell loads it, checks its metrics and draws it. Both work on the face's current state, so
 * the caller must first set the charmap and select the strike's size, whose index size_index_for
 * finds. Failures come back in source and note.
 */
#include "freetype_cell.h"

CellBytes blank_cell(const StrikeInfo& strike)
{
    CellBytes cell{};
    cell[0] = static_cast<std::uint8_t>(strike.widthMax);
    return cell;
}

namespace {

// Bits per pixel of FreeType's bitmaps of embedded 1, 2, 4 and 8 bit
// images, or 0 for any other mode.
int bits_per_pixel(unsigned char pixel_mode)
{
    switch (pixel_mode) {
    case FT_PIXEL_MODE_MONO: return 1;
    case FT_PIXEL_MODE_GRAY2: return 2;
    case FT_PIXEL_MODE_GRAY4: return 4;
    case FT_PIXEL_MODE_GRAY: return 8;
    default: return 0;
    }
}

// A pixel is set from half intensity up, as the tool draws deep pixels.
bool pixel_set(const unsigned char* line, int x, int depth)
{
    // Pixels are packed from the high bit down, and at depths 1, 2, 4 and 8 none straddles two
    // bytes. At depth 2, x = 5 starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4 and masked
    // with 3. Values 2 and 3 count as set.
    const unsigned bit = unsigned(x) * unsigned(depth);
    const unsigned value = unsigned(line[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
    return value >= 1u << (depth - 1);
}

// For sbits FreeType copies the glyph's metrics into the slot in 26.6 units;
// anything else means the placement below would rest on a wrong reading.
std::string metrics_problem(const FT_GlyphSlot slot)
{
    const FT_Bitmap& bitmap = slot->bitmap;
    const int depth = bits_per_pixel(bitmap.pixel_mode);
    if (bitmap.rows > 0 && bitmap.width > 0 && depth == 0)
        return "pixel mode " + std::to_string(bitmap.pixel_mode) + " is not 1, 2, 4 or 8 bits per pixel";
    // A row of 12 pixels at depth 1 needs (12 + 7) / 8 = 2 bytes. A negative pitch fails here as
    // well, so glyph_cell can step downwards from buffer.
    if (bitmap.rows > 0 && bitmap.pitch < static_cast<int>((bitmap.width * unsigned(depth) + 7) / 8))
        return "pitch " + std::to_string(bitmap.pitch) + " too small";
    if (slot->advance.x % 64 != 0 || slot->advance.y != 0)
        return "advance (" + std::to_string(slot->advance.x) + ", " + std::to_string(slot->advance.y) +
               ") is not whole horizontal pixels";
    if (slot->advance.x != slot->metrics.horiAdvance)
        return "advance.x " + std::to_string(slot->advance.x) + " differs from horiAdvance " +
               std::to_string(slot->metrics.horiAdvance);
    // The advance goes into byte 0 of the cell, where 256 would wrap to 0. The check for whole
    // pixels above makes the shift exact.
    if (slot->advance.x < 0 || slot->advance.x >> 6 > 255)
        return "advance " + std::to_string(slot->advance.x >> 6) + " does not fit a byte";
    if (slot->metrics.horiBearingX != slot->bitmap_left * 64 ||
        slot->metrics.horiBearingY != slot->bitmap_top * 64)
        return "bitmap_left/top differ from horiBearingX/Y";
    if (slot->metrics.width != FT_Pos(bitmap.width) * 64 || slot->metrics.height != FT_Pos(bitmap.rows) * 64)
        return "bitmap size differs from metrics";
    return {};
}

}  // namespace

Expected expected_cell(FT_Face face, const StrikeInfo& strike, int unit, int cmap_answer)
{
    Expected e{CellSource::unassigned, blank_cell(strike), 0, {}};
    if (unit < 0) return e;

    // FreeType answers 0 both for an unmapped code and for one the cmap maps
    // to glyph 0; the tool blanks the first and draws glyph 0 for the second.
    e.glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(unit));
    // Glyph 0 with a cmap_answer of 0 passes both tests and is drawn. Any other disagreement, such
    // as FreeType's 0 against a reading of 7, is an oracle_error.
    if (e.glyph == 0 && cmap_answer < 0) {
        e.source = CellSource::unmapped;
        return e;
    }
    if (int(e.glyph) != cmap_answer) {
        e.source = CellSource::oracle_error;
        e.note = "own cmap reading gives glyph " + std::to_string(cmap_answer);
        return e;
    }
    return glyph_cell(face, e.glyph, strike);
}

Expected glyph_cell(FT_Face face, unsigned glyph, const StrikeInfo& strike)
{
    Expected e{CellSource::no_image, blank_cell(strike), glyph, {}};
    // Without FT_LOAD_SBITS_ONLY a glyph missing from the strike would come
    // back as a scaled outline from 'glyf'.
    const FT_Error error = FT_Load_Glyph(face, glyph, FT_LOAD_SBITS_ONLY);
    // The cell stays blank with widthMax as its advance, since no glyph metrics were read.
    if (error != 0 || face->glyph->format != FT_GLYPH_FORMAT_BITMAP) {
        e.source = CellSource::no_image;
        e.note = error != 0 ? "FT_Load_Glyph error " + std::to_string(error) : "not a bitmap";
        return e;
    }
    const FT_GlyphSlot slot = face->glyph;
    // An empty note means the checks passed, so a drawn glyph carries no note.
    e.note = metrics_problem(slot);
    if (!e.note.empty()) {
        e.source = CellSource::oracle_error;
        return e;
    }

    e.source = CellSource::glyph;
    // Clears the blank cell's widthMax; byte 1 stays 0.
    e.cell = CellBytes{};
    e.cell[0] = static_cast<std::uint8_t>(slot->advance.x >> 6);
    const int h = static_cast<int>(slot->bitmap.rows);
    const int w = static_cast<int>(slot->bitmap.width);
    const int bottom = slot->bitmap_top - h;
    // Measured from the cell's top row. With cell_height 15 and line_bottom -3, a glyph of 7 rows
    // with bitmap_top 7 has bottom 0, so top is 15 - 7 - 3 = 5.
    const int top = strike.cell_height - h - (bottom - strike.line_bottom);
    const int depth = bits_per_pixel(slot->bitmap.pixel_mode);
    e.wide = w > 8;
    e.shifted = slot->bitmap_left != 0;
    for (int r = 0; r < h; ++r) {
        const int y = top + r;
        const unsigned char* line = slot->bitmap.buffer + std::ptrdiff_t(r) * slot->bitmap.pitch;
        std::uint16_t row = 0;
        for (int x = 0; x < w; ++x) {
            if (!pixel_set(line, x, depth)) continue;
            const int column = slot->bitmap_left + x;
            // Only set pixels reach this test, so clear margins outside the cell do not mark it
            // cut. It also keeps the shift below within 0 to 15.
            if (y < 0 || y >= 15 || column < 0 || column >= 16) {
                e.cut = true;
                continue;
            }
            row |= static_cast<std::uint16_t>(0x8000u >> column);
        }
        // Tested after the pixel loop, so that ink in a row outside the cell still sets cut.
        if (y < 0 || y >= 15) continue;
        // The low byte comes first, so columns 0 to 7 are in the second byte of the pair. Column 0
        // of row 5 is 0x80 in byte 13, and row 14 ends at byte 31.
        e.cell[2 + 2 * y] = static_cast<std::uint8_t>(row & 0xFF);
        e.cell[3 + 2 * y] = static_cast<std::uint8_t>(row >> 8);
    }
    return e;
}

int size_index_for(FT_Face face, const StrikeInfo& strike)
{
    auto matches = [&](int i) { return face->available_sizes[i].y_ppem == FT_Pos(strike.ppemY) * 64; };
    // The strike's own position is tried first, because strikes can share a ppemY and the height
    // alone would not tell them apart. At ppemY 15 the y_ppem sought is 960.
    if (strike.index < face->num_fixed_sizes && matches(strike.index)) return strike.index;
    for (int i = 0; i < face->num_fixed_sizes; ++i)
        if (matches(i)) return i;
    return -1;
}

int looked_up_unit(FT_Face face, const Code& code)
{
    const int other = other_unicode_form(code);
    // The other form is taken only if it has a nonzero glyph, so when neither has one the code
    // keeps its own unit. A font that maps U+301C but not U+FF5E gives 0x301C for a code whose
    // unit is 0xFF5E. A unit of -1 is returned as it is.
    if (code.unit >= 0 && other >= 0 && FT_Get_Char_Index(face, FT_ULong(code.unit)) == 0 &&
        FT_Get_Char_Index(face, FT_ULong(other)) != 0)
        return other;
    return code.unit;
}
