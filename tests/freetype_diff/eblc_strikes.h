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
    int ascender;     // hori line metrics, bytes 16 and 17
    int descender;
    int ppemX;
    int ppemY;
    // The cell's lowest line below the baseline and its height, (top -
    // bottom) mod 256: minAfterBL and maxBeforeBL, or the ascender and
    // descender when both of those are 0, as fonttosfnt leaves them.
    int line_bottom;
    int cell_height;
};

// The strikes of the 'EBLC' (or 'bloc') table of the sfnt header at sfnt,
// the last one in its directory as the tool takes it; throws
// std::runtime_error on a font whose tables lie outside the file.
std::vector<StrikeInfo> read_eblc_strikes(const std::vector<std::uint8_t>& font, std::uint64_t sfnt = 0);

// The offset of the last table tagged tag or alternate in the directory at
// sfnt; throws std::runtime_error when there is none.
std::uint64_t find_last_table(const std::vector<std::uint8_t>& font, const char* tag, const char* alternate,
                              std::uint64_t sfnt);
