#pragma once

#include "font_image.h"
#include "fontx/fontx_header.h"
#include "pipeline/font_out.h"

// The bytes "FONTX2" at its start.
bool is_fontx(const FontImage& font);

// Says the kind line (and, for a block count read from the file's size, the
// line that says so), then converts the file's one strike. Ends through fail
// for a file that cannot be read as FONTX2.
void read_fontx_fonts(const FontImage& font, const FontOut& out);

// The prefix the name field gives: up to its first zero byte, trailing
// spaces dropped, then the bytes a file name can take; the no-name mark
// where nothing is left.
void set_fontx_prefix(PrefixBuffer& prefix, const FontImage& font);
