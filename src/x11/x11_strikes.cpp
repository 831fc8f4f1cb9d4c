#include "x11/x11_strikes.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "cells/draw_bits.h"
#include "x11/bdf_reader.h"
#include "x11/pcf_reader.h"
#include "x11/x11_prefix.h"

namespace {

struct X11Strike {
    X11Font font;
    Charset charset;
    std::uint8_t widthMax;
    // Glyph by code, for the codes a cell can stand for: the first glyph a
    // code is given.
    std::vector<std::int32_t> glyph_of_code;
};

std::uint8_t clamp_advance(int advance) { return static_cast<std::uint8_t>(std::clamp(advance, 0, 255)); }

int glyph_for(const X11Strike& s, int code)
{
    return code >= 0 && code < int(s.glyph_of_code.size()) ? s.glyph_of_code[std::size_t(code)] : -1;
}

void compose_cell(const X11Strike& s, Cell& cell, int n)
{
    const CellCode code = code_of_cell(n);
    int glyph = glyph_for(s, font_code_of(s.charset, code));
    if (glyph < 0 && s.charset.rule == CharsetRule::jis_x0208) glyph = glyph_for(s, jis_x0208_twin_of(code));
    if (glyph < 0 && s.charset.rule == CharsetRule::unicode) {
        // A font that names the character by its other Unicode form only.
        const int other = other_form_unit(code);
        if (other >= 0 && other <= s.charset.last_code) glyph = glyph_for(s, other);
    }
    if (glyph < 0) {
        compose_blank_cell(cell, s.widthMax);
        return;
    }
    const X11Glyph& g = s.font.glyphs[std::size_t(glyph)];
    cell = Cell{};
    write_cell_header(cell, clamp_advance(g.advance));
    const BitmapShape shape{g.cell_width, g.cell_height, 1, g.row_bits ? g.row_bits : row_bits_of(g.cell_width, 1, true),
                            g.lsb_first ? BitOrder::lsb_first : BitOrder::msb_first};
    draw_bits(cell, s.font.bits, g.bits_pos, shape, g.cell_top, g.cell_left);
}

}  // namespace

FontStrikes x11_strikes_of(X11Font font, const Charset& charset)
{
    auto strike = std::make_shared<X11Strike>();
    strike->charset = charset;
    int widest = 0;
    for (const X11Glyph& g : font.glyphs) widest = std::max(widest, g.advance);
    strike->widthMax = clamp_advance(widest);
    strike->glyph_of_code.assign(0x10000, -1);
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const std::int64_t code = font.glyphs[i].encoding;
        if (code >= 0 && code < 0x10000 && strike->glyph_of_code[std::size_t(code)] < 0)
            strike->glyph_of_code[std::size_t(code)] = static_cast<std::int32_t>(i);
    }
    const int height = font.ascent + font.descent;
    const StrikeLine line{strike->widthMax, static_cast<std::uint8_t>(std::clamp(height, 0, 255)), font.ascent};
    strike->font = std::move(font);

    FontStrikes out;
    std::shared_ptr<const X11Strike> shared = strike;
    StrikeSource source;
    source.line = line;
    source.start = [shared] {
        return CellComposer([shared](Cell* out, int first, int end, int& complete) {
            for (int n = first; n < end; ++n) {
                compose_cell(*shared, out[n], n);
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
