#pragma once

#include "font_image.h"

// The whole file, mapped or read with one read; every failure ends the run.
FontImage load_font_image(const char* path);
