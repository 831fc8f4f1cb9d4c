#pragma once

#include <cstdint>
#include <vector>

#include "font_image.h"

// Built bytes as the tool holds a font file.
inline FontImage font_image(const std::vector<std::uint8_t>& bytes)
{
    return {FontBytes(bytes.begin(), bytes.end())};
}
