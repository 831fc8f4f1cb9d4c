#include "x11/x11_strikes.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "cell_layout.h"
#include "cells/code_order.h"
#include "cells/draw_bits.h"
#include "x11/bdf_reader.h"
#include "x11/pcf_reader.h"
#include "x11/x11_prefix.h"

namespace {

// A strike as its cells are composed: each cell's glyph, kept once however
// many cells take it.
struct X11Strike {
    std::uint8_t widthMax;
    std::vector<std::int32_t> kept_of_cell;  // -1 for a blank cell
    KeptGlyphs kept;
};

std::uint8_t clamp_advance(int advance) { return static_cast<std::uint8_t>(std::clamp(advance, 0, 255)); }

// Glyph by code, for the codes a cell can stand for: the first glyph a code
// is given.
std::vector<std::int32_t> glyphs_by_code(const X11Font& font)
{
    std::vector<std::int32_t> glyph_of_code(0x10000, -1);
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const std::int32_t code = font.glyphs[i].encoding;
        if (code >= 0 && code < 0x10000 && glyph_of_code[std::size_t(code)] < 0)
            glyph_of_code[std::size_t(code)] = static_cast<std::int32_t>(i);
    }
    return glyph_of_code;
}

int glyph_for(const std::vector<std::int32_t>& glyph_of_code, int code)
{
    return code >= 0 && code < int(glyph_of_code.size()) ? glyph_of_code[std::size_t(code)] : -1;
}

// The glyph a cell takes, or -1.
int glyph_of_cell(const std::vector<std::int32_t>& glyph_of_code, const Charset& charset, int n)
{
    const CellCode code = code_of_cell(n);
    int glyph = glyph_for(glyph_of_code, font_code_of(charset, code));
    if (glyph < 0 && charset.rule == CharsetRule::jis_x0208) glyph = glyph_for(glyph_of_code, jis_x0208_twin_of(code));
    if (glyph < 0 && charset.rule == CharsetRule::unicode) {
        // A font that names the character by its other Unicode form only.
        const int other = other_form_unit(cp932_unit_of(code));
        if (other >= 0 && other <= charset.last_code) glyph = glyph_for(glyph_of_code, other);
    }
    return glyph;
}

// The glyphs the cells reach, each once, in the order the font has them;
// of_cell gets each cell's place among them, or -1.
std::vector<std::int32_t> reach_glyphs(const X11Font& font, const Charset& charset, std::vector<std::int32_t>& of_cell)
{
    of_cell.resize(strike_cells);
    std::vector<std::int32_t> table = glyphs_by_code(font);
    for (int n = 0; n < strike_cells; ++n) of_cell[std::size_t(n)] = glyph_of_cell(table, charset, n);
    // The same memory then holds each glyph's place, already faulted in for
    // all but the largest fonts.
    std::vector<std::int32_t>& place = table;
    place.assign(font.glyphs.size(), -1);
    for (const std::int32_t glyph : of_cell)
        if (glyph >= 0) place[std::size_t(glyph)] = 0;
    std::vector<std::int32_t> reached;
    reached.reserve(std::min<std::size_t>(strike_cells, font.glyphs.size()));
    for (std::size_t i = 0; i < place.size(); ++i)
        if (place[i] == 0) {
            place[i] = static_cast<std::int32_t>(reached.size());
            reached.push_back(static_cast<std::int32_t>(i));
        }
    for (std::int32_t& glyph : of_cell)
        if (glyph >= 0) glyph = place[std::size_t(glyph)];
    return reached;
}

// The rows from the highest ink of the glyphs the cells reach down to the
// lowest, each glyph's box from its metrics; nothing when none has ink.
struct InkSpan {
    int top;
    int bottom;
};
std::optional<InkSpan> measure_ink(std::span<const GlyphBox> boxes)
{
    std::optional<InkSpan> span;
    for (const GlyphBox& box : boxes) {
        if (box.width == 0 || box.height == 0) continue;
        const int top = box.y_offset + box.height, bottom = box.y_offset;
        if (!span) span = InkSpan{top, bottom};
        span->top = std::max(span->top, top);
        span->bottom = std::min(span->bottom, bottom);
    }
    return span;
}

// A cell's bits are fetched this many cells ahead of the cell being made:
// the glyphs of a large font lie scattered through its bitmaps.
constexpr int fetched_ahead = 32;

void fetch_cell_bits(const X11Strike& s, int n)
{
    const std::int32_t k = s.kept_of_cell[std::size_t(n)];
    if (k < 0) return;
    prefetch_bytes(s.kept.bits, s.kept.glyphs[std::size_t(k)].bits_pos);
}

void compose_cell(const X11Strike& s, Cell& cell, int n)
{
    const std::int32_t k = s.kept_of_cell[std::size_t(n)];
    if (k < 0) {
        compose_blank_cell(cell, s.widthMax);
        return;
    }
    const KeptGlyph& g = s.kept.glyphs[std::size_t(k)];
    cell = Cell{};
    write_cell_header(cell, clamp_advance(g.advance));
    const BitmapShape shape{g.cell_width, g.cell_height, 1, g.row_bits ? g.row_bits : row_bits_of(g.cell_width, 1, true),
                            g.lsb_first ? BitOrder::lsb_first : BitOrder::msb_first};
    draw_bits(cell, s.kept.bits, g.bits_pos, shape, g.cell_top, g.cell_left);
}

}  // namespace

FontStrikes x11_strikes_of(X11Font font, const Charset& charset)
{
    auto strike = std::make_shared<X11Strike>();
    int widest = 0;
    for (const X11Glyph& g : font.glyphs) widest = std::max(widest, g.advance);
    strike->widthMax = clamp_advance(widest);

    const std::vector<std::int32_t> reached = reach_glyphs(font, charset, strike->kept_of_cell);
    const int height = font.ascent + font.descent;
    StrikeSource source;
    source.line = {strike->widthMax, static_cast<std::uint8_t>(std::clamp(height, 0, 255)), font.ascent};
    // A BDF glyph's box is read with its rows, unless the line must be
    // measured on every box first.
    std::vector<GlyphBox> boxes;
    if (font.pcf) boxes = read_pcf_boxes(font, reached);
    else if (height > cell_rows) boxes = read_bdf_boxes(font, reached);
    if (height > cell_rows) {
        // A line made tall by glyphs no cell asks for: the cells may still
        // hold every glyph they do ask for.
        const auto ink = measure_ink(boxes);
        const int rows = ink ? ink->top - ink->bottom : 0;
        source.tall = TallStrike{source.line.cell_height, rows};
        if (ink && rows <= cell_rows) source.line = {strike->widthMax, static_cast<std::uint8_t>(rows), ink->top};
    }
    strike->kept = font.pcf ? keep_pcf_rows(font, source.line.ascent, reached, boxes)
                            : keep_bdf_rows(font, source.line.ascent, reached, boxes);

    FontStrikes out;
    std::shared_ptr<const X11Strike> shared = strike;
    source.start = [shared] {
        return CellComposer([shared](std::span<Cell> out, int first, int& complete) {
            const int end = first + static_cast<int>(out.size());
            for (int n = first; n < end; ++n) {
                if (n + fetched_ahead < end) fetch_cell_bits(*shared, n + fetched_ahead);
                compose_cell(*shared, out[static_cast<std::size_t>(n - first)], n);
                complete = n + 1;
            }
        });
    };
    out.strikes.push_back(std::move(source));
    return out;
}

void read_x11_fonts(const FontImage& font, const FontOut& out)
{
    // Said before the reading, so that a failure follows the kind it met.
    const bool bdf = is_bdf(font);
    out.say(bdf ? "  X11 BDF bitmap font" : "  X11 PCF bitmap font");
    X11Font x11 = bdf ? read_bdf(font) : read_pcf(font);
    const Charset charset = charset_of(x11.properties);
    PrefixBuffer prefix;
    reset_prefix(prefix);
    set_x11_prefix(prefix, x11.properties);
    out.convert(x11_strikes_of(std::move(x11), charset), prefix);
}
