#pragma once

#include <utility>

// JIS X 0208 row and column to Shift_JIS lead and trail bytes, written apart
// from the tool's own conversion so that tests can check it.
inline std::pair<int, int> shift_jis_of(int j1, int j2)
{
    int lead = ((j1 - 0x21) >> 1) + 0x81;
    if (lead > 0x9F) lead += 0x40;
    int trail;
    if (j1 % 2 == 0) {
        trail = j2 + 0x7E;
    } else {
        trail = j2 + 0x1F;
        if (trail >= 0x7F) ++trail;
    }
    return {lead, trail};
}
