#pragma once

// A glyph index from 0 to 65535, or no_glyph.
using GlyphId = int;
constexpr GlyphId no_glyph = -1;
