#pragma once

#include <cstdint>
#include <vector>

// The fields of one bitmapSizeTable that decide a strike's cell and select
// FreeType's size for it. Read independently of the tool's own readers.
struct StrikeInfo {
    int index;        // position in the location table
    int widthMax;
    int maxBeforeBL;
    int minAfterBL;
    int ppemX;
    int ppemY;
    int cell_height;  // (maxBeforeBL - minAfterBL) mod 256
};

// The strikes of the font's 'EBLC' (or 'bloc') table, the last one in the
// directory as the tool takes it; throws std::runtime_error on a font whose
// tables lie outside the file.
std::vector<StrikeInfo> read_eblc_strikes(const std::vector<std::uint8_t>& font);
