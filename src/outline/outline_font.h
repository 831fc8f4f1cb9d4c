#pragma once

#include <vector>

#include "font_image.h"
#include "outline/freetype_face.h"
#include "pipeline/font_out.h"

// The sizes a run draws a font's outlines at, in pixels per em, in the
// order given, and how their glyphs are hinted.
struct OutlineRequest {
    std::vector<int> sizes;
    OutlineHinting hinting = OutlineHinting::font;
};

// Says the file's kind line, then hands each font of it that has outlines
// (one, or a collection's members in order) to out with a strike per size,
// drawn from its outlines; its embedded strikes are not read. A member
// without outlines, or not an sfnt font, gets a line of its own. Ends the
// run on a file that is no TrueType or CFF OpenType font, on a single font
// without outlines, on damage and where FreeType cannot open the font or set
// a size.
void draw_outline_fonts(const FontImage& font, const OutlineRequest& request, const FontOut& out);
