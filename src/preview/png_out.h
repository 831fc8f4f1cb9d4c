#pragma once

#include <string>

#include "sheet.h"

// Writes the sheet to path as an indexed PNG. On failure removes the partly
// written file and throws PreviewError.
void write_png(const Sheet& sheet, const std::string& path);
