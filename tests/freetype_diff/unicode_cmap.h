#pragma once

#include <cstdint>
#include <vector>

// The (3,1) format 4 subtable, read by the oracle itself: FreeType answers 0
// alike for a code the cmap leaves out and for one it maps to glyph 0.
struct UnicodeCmap {
    const std::vector<std::uint8_t>* font = nullptr;  // outlives the cmap
    std::uint64_t subtable = 0;
    std::uint32_t segCount = 0;
};

// The subtable of the sfnt header at sfnt; throws std::runtime_error when it
// has no (3,1) format 4 subtable.
UnicodeCmap read_unicode_cmap(const std::vector<std::uint8_t>& font, std::uint64_t sfnt = 0);

// The glyph the cmap gives unit, 0 included, or -1 when no segment covers it.
int cmap_glyph(const UnicodeCmap& cmap, std::uint32_t unit);
