#include "pipeline/strike_name.h"

#include <cstdio>

#include "cell_layout.h"

namespace {

int own_height(const StrikeSource& source)
{
    return source.tall ? source.tall->cell_height : source.line.cell_height;
}

// Whether the strike says a line of this name: one taller than the cell by
// its own height, one passed over by the height its cells would have had.
bool says_name(const StrikeSource& source, int widthMax, int height)
{
    if (source.line.widthMax != widthMax) return false;
    if (own_height(source) > cell_rows && own_height(source) == height) return true;
    return !source.passed_over.empty() && source.line.cell_height == height;
}

}  // namespace

std::string strike_name(const FontStrikes& font, std::size_t i, const StrikeSource& source, int height)
{
    char name[48];
    const int length = std::snprintf(name, sizeof name, "%02dx%d", source.line.widthMax, height);
    if (source.line.pixel_size == 0) return name;
    for (std::size_t j = 0; j < font.strikes.size(); ++j) {
        if (j == i || !says_name(font.strikes[j], source.line.widthMax, height)) continue;
        std::snprintf(name + length, sizeof name - static_cast<std::size_t>(length), " (%d pixels)",
                      source.line.pixel_size);
        break;
    }
    return name;
}
