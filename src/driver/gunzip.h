#pragma once

#include <cstdint>

#include "font_image.h"

// The most a compressed font may inflate to: the largest real X11 fonts
// inflate to a few megabytes.
inline constexpr std::uint64_t max_inflated_bytes = std::uint64_t(256) << 20;

// Whether the file begins as a gzip member does.
inline bool is_gzip(const FontImage& font)
{
    return bytes_after(font, 0) >= 2 && read_u16(font, 0, "gzip header") == 0x1F8B;
}

// The inflated bytes of a gzip file, members one after another as gzip -d
// gives them, in memory of their own; ends through fail for damaged or
// truncated data and past max_inflated_bytes.
FontImage gunzip_font_image(const FontImage& font);
