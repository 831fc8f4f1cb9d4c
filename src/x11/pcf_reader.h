#pragma once

#include "font_image.h"
#include "x11/x11_font.h"

// Whether the file is a PCF font: it begins with "\1fcp".
bool is_pcf(const FontImage& font);

// Reads a PCF font in any of its forms; ends through fail at anything it
// cannot take.
X11Font read_pcf(const FontImage& font);

// The boxes of the glyphs listed, by their indices in font.
std::vector<GlyphBox> read_pcf_boxes(const X11Font& font, std::span<const std::int32_t> glyphs);

// The kept parts of the glyphs listed, their boxes beside them, on a line
// ascent rows above the baseline.
KeptGlyphs keep_pcf_rows(const X11Font& font, int ascent, std::span<const std::int32_t> glyphs,
                         std::span<const GlyphBox> boxes);
