#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "font_image.h"
#include "glyph_id.h"
#include "outline/freetype_face.h"
#include "pipeline/strike_source.h"
#include "sfnt/code_glyphs.h"

// The glyphs a font's cells reach, each once, in glyph order, and each
// cell's place among them (-1 for a blank cell), for the cells whose glyph
// the cmap gave: the same for every size.
struct ReachedGlyphs {
    std::vector<GlyphId> glyphs;
    std::vector<std::int32_t> of_cell;
    std::shared_ptr<const CodeGlyphs> codes;  // the lookups' failure, if any
};

std::shared_ptr<const ReachedGlyphs> reach_glyphs(std::shared_ptr<const CodeGlyphs> codes);

// What a strike drawn from outlines needs: face index of the font's bytes,
// drawn at size pixels per em.
struct OutlineSize {
    FontImage font;
    int face_index;
    int size;
    OutlineHinting hinting;
    SizeLine line;  // as FreeType rounds it for the size
};

// The strike, to be measured: measuring draws every glyph the cells reach,
// on a FreeType face of its own, so that damage fails the strike before any
// of its files is opened; composing then copies from what was drawn.
StrikeSource outline_strike(const OutlineSize& drawing, std::shared_ptr<const ReachedGlyphs> reached);
