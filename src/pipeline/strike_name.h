#pragma once

#include <cstddef>
#include <string>

#include "pipeline/strike_source.h"

// The name the lines of strike i of the font give it at cell height height:
// "WWxH", and its pixel size after it, "15x20 (14 pixels)", where another
// strike of the font says a line of the same name (wqy-zenhei's 14- and
// 15-pixel strikes are both 15x20). source is strike i as measured: an
// outline strike's widthMax is known only once its glyphs are drawn.
std::string strike_name(const FontStrikes& font, std::size_t i, const StrikeSource& source, int height);
