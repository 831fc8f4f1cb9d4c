/*
 * Turns a FONTX2 bitmap font into one strike handed to the caller's convert callback.
 * read_fontx_fonts reads the header, says what kind it is, checks the glyphs, then works out once
 * which glyph each cell takes. The strike's composers share that table read-only and draw cells
 * from it on request. Codes reach glyphs directly in a single-byte font, otherwise through a table
 * built from the blocks. Glyph numbers count from 0 at the header's glyphs_pos, and -1 stands for
 * no glyph throughout.
 */
#include "fontx/fontx_font.h"

#include <memory>
#include <string>
#include <vector>

#include "cell_layout.h"
#include "cells/code_order.h"
#include "cells/draw_bits.h"

namespace {

struct FontxStrike {
    FontImage font;
    FontxHeader header;
    std::vector<std::int64_t> glyph_of_cell;  // in file order; -1 for a blank cell
};

// The first block that holds a code gives its glyph.
std::vector<std::int64_t> glyphs_by_code(const FontxHeader& h)
{
    std::vector<std::int64_t> glyph_of_code(0x10000, -1);
    std::int64_t first = 0;
    for (const FontxBlock& b : h.blocks) {
        // The counter is an int because a block may end at 0xFFFF, where a 16-bit one would wrap
        // and never stop.
        for (int code = b.start; code <= b.end; ++code)
            if (glyph_of_code[std::size_t(code)] < 0) glyph_of_code[std::size_t(code)] = first + (code - b.start);
        // Glyphs are stored block after block: if the first block is 0x8140 to 0x817E, it holds 63
        // glyphs, and the next block's start code gets glyph 63. Codes repeated in a later block
        // still use up their glyphs.
        first += b.end - b.start + 1;
    }
    return glyph_of_code;
}

// Packs the converted pair lead byte first, as the blocks write it: 0x2121 gives 0x8140.
int shift_jis_code_of(int jis)
{
    const ShiftJis sj = jis_to_shift_jis(jis >> 8, jis & 0xFF);
    return sj.lead << 8 | sj.trail;
}

// A code outside the table, negative ones included, counts as having no glyph.
std::int64_t glyph_of(const std::vector<std::int64_t>& glyph_of_code, int code)
{
    return code >= 0 && code < int(glyph_of_code.size()) ? glyph_of_code[std::size_t(code)] : -1;
}

std::vector<std::int64_t> glyphs_by_cell(const FontxHeader& h)
{
    std::vector<std::int64_t> glyph_of_cell(strike_cells, -1);
    if (h.codes == FontxCodes::single_byte) {
        // The byte is the glyph number itself; the cells past the A file's stay blank.
        for (int n = 0; n < a_file_cells; ++n) glyph_of_cell[std::size_t(n)] = code_of_cell(n).j2;
        return glyph_of_cell;
    }
    const std::vector<std::int64_t> glyph_of_code = glyphs_by_code(h);
    for (int n = 0; n < strike_cells; ++n) {
        const CellCode cell = code_of_cell(n);
        std::int64_t glyph = -1;
        if (h.codes == FontxCodes::shift_jis) {
            // Without a first byte there is no two-byte code to convert, so the cell stays blank.
            if (cell.j1 == 0) continue;
            glyph = glyph_of(glyph_of_code, shift_jis_code_of(cell.j1 << 8 | cell.j2));
            if (glyph < 0) {
                const int twin = jis_x0208_twin_of(cell);
                if (twin >= 0) glyph = glyph_of(glyph_of_code, shift_jis_code_of(twin));
            }
        } else {
            glyph = glyph_of(glyph_of_code, cp932_unit_of(cell));
            // A font that names the character by its other Unicode form only.
            if (glyph < 0) glyph = glyph_of(glyph_of_code, other_form_unit(cp932_unit_of(cell)));
        }
        glyph_of_cell[std::size_t(n)] = glyph;
    }
    return glyph_of_cell;
}

void compose_cell(const FontxStrike& s, Cell& cell, int n)
{
    const std::int64_t glyph = s.glyph_of_cell[std::size_t(n)];
    if (glyph < 0) {
        compose_blank_cell(cell, s.header.XSize);
        return;
    }
    cell = Cell{};
    write_cell_header(cell, s.header.XSize);
    const BitmapShape shape{s.header.XSize, s.header.YSize, 1, row_bits_of(s.header.XSize, 1, true),
                            BitOrder::msb_first};
    // At 12 x 12 a glyph takes 2 bytes a row, 24 in all, so glyph 63 starts 1512 bytes after
    // glyphs_pos.
    draw_bits(cell, s.font, s.header.glyphs_pos + std::uint64_t(glyph) * s.header.glyph_bytes, shape, 0, 0);
}

const char* kind_line_of(FontxCodes codes)
{
    switch (codes) {
    case FontxCodes::single_byte: return "  FONTX2 bitmap font, single-byte codes";
    case FontxCodes::shift_jis: return "  FONTX2 bitmap font, Shift_JIS codes";
    case FontxCodes::unicode: return "  FONTX2 bitmap font, Unicode codes";
    }
    return "";
}

}  // namespace

bool is_fontx(const FontImage& font)
{
    static constexpr std::uint8_t magic[] = {'F', 'O', 'N', 'T', 'X', '2'};
    // A file shorter than the signature is answered with false before anything is read.
    if (bytes_after(font, 0) < sizeof magic) return false;
    const auto head = read_span(font, 0, sizeof magic, "FONTX2 signature");
    for (std::size_t i = 0; i < sizeof magic; ++i)
        if (head[i] != magic[i]) return false;
    return true;
}

void set_fontx_prefix(PrefixBuffer& prefix, const FontImage& font)
{
    const auto name = read_span(font, fontx_name_pos, fontx_name_bytes, "FONTX2 name");
    std::size_t length = 0;
    while (length < name.size() && name[length] != 0) ++length;
    while (length > 0 && name[length - 1] == ' ') --length;
    set_prefix_text(prefix, name.first(length));
    // Tested after the copy, which may itself drop bytes and leave nothing.
    if (prefix.text[0] == '\0') reset_prefix(prefix);
}

void read_fontx_fonts(const FontImage& font, const FontOut& out)
{
    auto strike = std::make_shared<FontxStrike>();
    strike->font = font;
    strike->header = read_fontx_header(font);
    const FontxHeader& h = strike->header;
    out.say(kind_line_of(h.codes));
    if (h.codes != FontxCodes::single_byte && h.blocks.size() != h.declared_count)
        out.say("  FONTX2 block count " + std::to_string(h.declared_count) + " read as " +
                std::to_string(h.blocks.size()) + " from the file's size");
    // Must come before the cell table is built: a block with its start past its end would move the
    // glyph count backwards.
    check_fontx_glyphs(font, h);
    strike->glyph_of_cell = glyphs_by_cell(h);

    PrefixBuffer prefix;
    set_fontx_prefix(prefix, font);

    StrikeSource source;
    source.line = StrikeLine{h.XSize, h.YSize, h.YSize};
    // The glyphs' box is the whole cell, so a taller strike never fits.
    if (h.YSize > cell_rows) source.tall = TallStrike{h.YSize, h.YSize};
    // Each composer holds a share, so the font and table last as long as any of them.
    std::shared_ptr<const FontxStrike> shared = strike;
    source.start = [shared] {
        return CellComposer([shared](std::span<Cell> cells, int first, int& complete) {
            const int end = first + static_cast<int>(cells.size());
            for (int n = first; n < end; ++n) {
                compose_cell(*shared, cells[static_cast<std::size_t>(n - first)], n);
                // Counted from the strike's first cell, not the span's, and raised after each
                // cell: with first at 256, one finished cell makes it 257.
                complete = n + 1;
            }
        });
    };
    FontStrikes strikes;
    strikes.strikes.push_back(std::move(source));
    out.convert(strikes, prefix);
}
