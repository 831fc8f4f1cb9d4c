#pragma once

#include <functional>

#include "cells/file_name.h"
#include "font_image.h"
#include "pipeline/strike_source.h"

// The strikes of one TrueType font and the prefix its files are named after.
using ConvertFont = std::function<void(const FontStrikes& strikes, const PrefixBuffer& prefix)>;

// Prints the file's kind line, then hands each font of it (one, or a
// collection's members in order) to convert; members without bitmaps, or
// not TrueType, get a line of their own. Ends the run on a file that is no
// TrueType font and on damage.
void convert_sfnt_fonts(const FontImage& font, const ConvertFont& convert);
