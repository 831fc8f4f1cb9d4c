#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sheet.h"

inline constexpr std::array<std::uint8_t, 8> png_signature{0x89, 'P',  'N',  'G',
                                                          '\r', '\n', 0x1A, '\n'};

struct PngFile {
    std::FILE* file;
    std::string path;
};

// Creates or truncates path; throws PreviewError when it cannot, so that a
// caller can announce the file only once it exists.
PngFile create_png(const std::string& path);

// Writes the sheet as an indexed PNG and closes the file. On failure removes
// the partly written file and throws PreviewError.
void write_png(const Sheet& sheet, PngFile out);
