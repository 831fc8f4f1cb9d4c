#include "png_reader.h"

#include <png.h>

#include <cstring>

RgbImage read_png(const std::filesystem::path& path)
{
    png_image header;
    std::memset(&header, 0, sizeof header);
    header.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&header, path.c_str())) return {};
    header.format = PNG_FORMAT_RGB;
    RgbImage image{static_cast<int>(header.width), static_cast<int>(header.height),
                   std::vector<std::uint8_t>(PNG_IMAGE_SIZE(header))};
    if (!png_image_finish_read(&header, nullptr, image.pixels.data(), 0, nullptr)) return {};
    return image;
}

std::uint32_t colour_at(const RgbImage& image, int x, int y)
{
    const std::uint8_t* p =
        &image.pixels.at((static_cast<std::size_t>(y) * image.width + x) * 3 + 2) - 2;
    return static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
}
