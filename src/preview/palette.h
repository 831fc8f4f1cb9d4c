#pragma once

#include <array>
#include <cstdint>

// Indices into palette; the image is stored as these indices. The usage text
// lists the same colours, so change both together.
inline constexpr std::uint8_t background_index = 0;
inline constexpr std::uint8_t advance_index = 1;
inline constexpr std::uint8_t ink_index = 2;
inline constexpr std::uint8_t grid_index = 3;

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

inline constexpr std::array<Rgb, 4> palette{{
    {0xFF, 0xFF, 0xFF},
    {0xDD, 0xEE, 0xFF},
    {0x00, 0x00, 0x00},
    {0x99, 0x99, 0x99},
}};
