#pragma once

#include <functional>
#include <string>

#include "cells/file_name.h"
#include "pipeline/strike_source.h"

// What a front end hands over as it reads a file, in the order it meets them:
// the lines for standard output (kind, member and note lines, each without
// its newline), and each font of the file with the prefix its files are
// named after. A front end prints nothing itself; damage ends it through
// fail, after the lines and fonts it has already handed over.
struct FontOut {
    std::function<void(const std::string& line)> say;
    std::function<void(const FontStrikes& strikes, const PrefixBuffer& prefix)> convert;
};

// A front end's entry: the bytes of one file of its kind, unwrapped.
using ReadFonts = void (*)(const FontImage& font, const FontOut& out);
