#pragma once

#include "cells/file_name.h"
#include "font_image.h"
#include "pipeline/strike_source.h"
#include "x11/charset.h"
#include "x11/x11_font.h"

// Whether the file is an X11 bitmap font, BDF or PCF, or gzip-compressed
// data, which only an X11 font is read from.
bool is_x11_font(const FontImage& font);

// The one strike of an X11 font: its line and the composer of its cells;
// the font is shared with every composer and outlives none of them. Fills
// prefix from the font's properties and sets kind_line to the line that
// names the format. Ends through fail for a damaged font or a charset the
// tool does not convert.
FontStrikes read_x11_strikes(const FontImage& font, PrefixBuffer& prefix, const char*& kind_line);

// The strike of a font already read.
FontStrikes x11_strikes_of(X11Font font, const Charset& charset);
