#pragma once

// Cells as pictures, so that a mismatch shows as rows of pixels.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "file_closer.h"

using Picture = std::vector<std::string>;  // header line, then 15 rows of '#' and '.'

inline const std::string blank_row = "................";

inline Picture cell_picture(int advance, const std::vector<std::string>& rows)
{
    Picture p{"advance " + std::to_string(advance) + ", high byte 0"};
    p.insert(p.end(), rows.begin(), rows.end());
    return p;
}

inline Picture blank_picture(int widthMax)
{
    return cell_picture(widthMax, std::vector<std::string>(15, blank_row));
}

// Reads a written cell back as a picture.
inline Picture picture_of(const std::uint8_t* cell)
{
    Picture p{"advance " + std::to_string(cell[0]) + ", high byte " + std::to_string(cell[1])};
    for (int y = 0; y < 15; ++y) {
        const unsigned word = cell[2 + 2 * y] | unsigned(cell[3 + 2 * y]) << 8;
        std::string row;
        for (int bit = 15; bit >= 0; --bit) row += (word >> bit & 1) ? '#' : '.';
        p.push_back(row);
    }
    return p;
}

