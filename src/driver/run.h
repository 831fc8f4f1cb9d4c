#pragma once

#include "font_image.h"

// The whole run from the command line; returns the exit status when it does
// not end through fail.
int run_tool(int argc, char** argv);

// Everything after the file is read: kind line, tables, name, cmap and every
// strike's files in the current directory.
void convert_font(FontImage font);
