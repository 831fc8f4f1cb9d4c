#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // 3 bytes a pixel, rows top first
};

// Width and height 0 if the file is not a readable PNG.
RgbImage read_png(const std::filesystem::path& path);

// 0xRRGGBB of the pixel at x, y.
std::uint32_t colour_at(const RgbImage& image, int x, int y);
