#pragma once

#include <exception>
#include <memory>
#include <vector>

#include "font_image.h"
#include "cells/code_order.h"
#include "glyph_id.h"
#include "sfnt/cmap.h"

// The glyph of every code of both files, in file order, looked up once per
// font: the cmap is the same for every strike, drawn from bitmaps or from
// outlines. The lookups stop at the first that fails; a strike that reaches
// that code fails there.
struct CodeGlyphs {
    std::vector<GlyphId> glyphs;
    std::exception_ptr failure;  // of the lookup of code glyphs.size()
};

std::shared_ptr<const CodeGlyphs> look_up_codes(const FontImage& font, const SegmentTable& segments);

// The glyph of one code: its own, or where the font has none, its other
// form's. Reads glyphIdArray, so it may end the run.
GlyphId code_to_glyph(const FontImage& font, const SegmentTable& segments, CellCode code);
