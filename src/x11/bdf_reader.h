#pragma once

#include "font_image.h"
#include "x11/x11_font.h"

// Whether the file is BDF text: it begins with STARTFONT.
bool is_bdf(const FontImage& font);

// Reads a BDF font; ends through fail at anything it cannot take.
X11Font read_bdf(const FontImage& font);

// The kept parts of the glyphs listed, by their indices in font, on a line
// ascent rows above the baseline.
KeptGlyphs keep_bdf_rows(const X11Font& font, int ascent, std::span<const std::int32_t> glyphs);
