#pragma once

#include <cstdint>

#include "font_image.h"

// The text the output files are named after: "???" (the no-name mark) until a
// name string replaces it, then at most 999 characters and a zero byte.
constexpr int prefix_capacity = 1000;
struct PrefixBuffer {
    char text[prefix_capacity];
};

void reset_prefix(PrefixBuffer& prefix);
bool is_no_name_mark(const PrefixBuffer& prefix);

// Takes the first PostScript or full name, of any language, with a nonzero
// length, in table order.
void read_name_prefix(const FontImage& font, std::uint64_t name_table, PrefixBuffer& prefix);

// Keeps only the bytes that can stand in a file name on every platform.
void copy_name_text(PrefixBuffer& prefix, const FontImage& font, std::uint64_t string_pos,
                    std::uint16_t length);
