#pragma once

#include <cstddef>
#include <string>

#include "pipeline/strike_source.h"

// The name the lines of strike i of the font give it at cell height height,
// its line being as measured: "WWxH", and its pixel size after it, "15x20
// (14 pixels)", where another strike of the font says a line of the same
// name (wqy-zenhei's 14- and 15-pixel strikes are both 15x20). A strike
// still to be drawn has no width yet, and meets no name.
std::string strike_name(const FontStrikes& font, std::size_t i, const StrikeLine& line, int height);
