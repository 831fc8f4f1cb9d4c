#pragma once

#include "cells/file_name.h"
#include "font_image.h"
#include "pipeline/font_out.h"
#include "pipeline/strike_source.h"
#include "x11/charset.h"
#include "x11/x11_font.h"

// The one strike of an X11 font, BDF or PCF: says the kind line, then hands
// out the strike and the prefix its files are named after, from the font's
// properties. Ends through fail for a damaged font or a charset the tool
// does not convert.
void read_x11_fonts(const FontImage& font, const FontOut& out);

// The strike of a font already read.
FontStrikes x11_strikes_of(X11Font font, const Charset& charset);
