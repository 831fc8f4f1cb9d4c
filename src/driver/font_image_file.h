#pragma once

#include "font_image.h"

// Reads the whole file with one read; every failure ends the run.
FontImage load_font_image(const char* path);
