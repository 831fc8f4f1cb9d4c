#pragma once

#include <string>

#include "font_image.h"

// The whole file, mapped or read with one read; every failure ends the run.
FontImage load_font_image(const char* path);

// Whether a cell file the run may write into folder ("" for the current one)
// is the very file font is mapped from: writing it would change the bytes
// being read, so the run reads a copy instead. Judged before the font is
// read, when no name it gives its files is known yet.
bool folder_may_hold_font(const FontImage& font, const std::string& folder);
