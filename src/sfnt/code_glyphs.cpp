#include "sfnt/code_glyphs.h"

#include "cell_layout.h"
#include "cells/code_order.h"

namespace {

// A glyph the cmap gives, where it gives more than .notdef or nothing.
bool is_drawn(GlyphId g)
{
    return g != no_glyph && g != 0;
}

}  // namespace

GlyphId code_to_glyph(const FontImage& font, const SegmentTable& segments, CellCode code)
{
    const int unit = cp932_unit_of(code);
    if (unit < 0) return no_glyph;
    const GlyphId g = lookup_glyph(font, segments, static_cast<std::uint16_t>(unit));
    const int other = other_form_unit(unit);
    if (is_drawn(g) || other < 0) return g;
    // A font that names the character by its other form only.
    const GlyphId h = lookup_glyph(font, segments, static_cast<std::uint16_t>(other));
    return is_drawn(h) ? h : g;
}

std::shared_ptr<const CodeGlyphs> look_up_codes(const FontImage& font, const SegmentTable& segments)
{
    auto codes = std::make_shared<CodeGlyphs>();
    codes->glyphs.reserve(strike_cells);
    codes->failure = capture_failure([&] {
        for (int cell = 0; cell < strike_cells; ++cell)
            codes->glyphs.push_back(code_to_glyph(font, segments, code_of_cell(cell)));
    });
    return codes;
}
