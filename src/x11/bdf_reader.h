#pragma once

#include "font_image.h"
#include "x11/x11_font.h"

// Whether the file is BDF text: it begins with STARTFONT.
bool is_bdf(const FontImage& font);

// Reads a BDF font's header, properties, and every glyph's structure, code
// and advance; ends through fail at anything it cannot take.
X11Font read_bdf(const FontImage& font);

// The boxes of the glyphs listed, by their indices in font, in the font's
// order; ends through fail at damage in any box before the first damaged one
// among them, as a reading of every box would.
std::vector<GlyphBox> read_bdf_boxes(const X11Font& font, std::span<const std::int32_t> glyphs);

// The kept parts of the glyphs listed, on a line ascent rows above the
// baseline: their boxes beside them, or none to read each box as its rows
// are kept, failing as read_bdf_boxes would.
KeptGlyphs keep_bdf_rows(const X11Font& font, int ascent, std::span<const std::int32_t> glyphs,
                         std::span<const GlyphBox> boxes);
