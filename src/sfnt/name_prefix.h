#pragma once

#include <cstdint>

#include "cells/file_name.h"
#include "font_image.h"

// Takes the first PostScript or full name, of any language, with a nonzero
// length, in table order.
void read_name_prefix(const FontImage& font, std::uint64_t name_table, PrefixBuffer& prefix);

// Keeps only the bytes of the name string that can stand in a file name.
void copy_name_text(PrefixBuffer& prefix, const FontImage& font, std::uint64_t string_pos, std::uint16_t length);
