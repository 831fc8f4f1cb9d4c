#pragma once

#include <cstdint>

// The colours the usage text promises.
inline constexpr std::uint32_t ink = 0x000000;
inline constexpr std::uint32_t tint = 0xDDEEFF;
inline constexpr std::uint32_t white = 0xFFFFFF;
inline constexpr std::uint32_t grey = 0x999999;
