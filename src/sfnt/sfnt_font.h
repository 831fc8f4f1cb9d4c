#pragma once

#include "font_image.h"
#include "pipeline/font_out.h"

// Says the file's kind line, then hands each font of it (one, or a
// collection's members in order) to out; members without bitmaps, or not
// TrueType, get a line of their own. Ends the run on a file that is no
// TrueType font and on damage.
void read_sfnt_fonts(const FontImage& font, const FontOut& out);
