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
    // Where the run could draw a font's outlines instead of reading its
    // bitmaps: the words that end a refusal of a font that has outlines, and
    // who hears of each font read that has them. Empty where the build draws
    // none, or the font is a pair's second.
    std::string outline_hint = {};
    std::function<void()> has_outlines = {};
};

// A front end's entry: the bytes of one file of its kind, unwrapped.
using ReadFonts = void (*)(const FontImage& font, const FontOut& out);
