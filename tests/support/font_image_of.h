#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "font_image.h"

// Built bytes as the tool holds a font file.
inline FontImage font_image(const std::vector<std::uint8_t>& bytes)
{
    auto copy = std::make_shared<const std::vector<std::uint8_t>>(bytes);
    return {{copy->data(), copy->size()}, copy, std::nullopt};
}
