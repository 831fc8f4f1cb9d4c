#pragma once

#include <cstddef>
#include <vector>

#include "font_image.h"
#include "outline/outline_font.h"
#include "pipeline/font_out.h"
#include "pipeline/strike_source.h"

// Reads the file through the front end of its kind, gzip unwrapped first,
// handing out each line and font as it comes: the first line (the file's
// kind) marked ", gzip-compressed" for a gzip file, and where such a file
// fails before any line, "  gzip-compressed file" before the failure goes on.
// With sizes in outlines, the outlines are drawn at them instead; a file of
// a kind without outlines says its kind line and is refused.
void read_fonts(const FontImage& file, const FontOut& out, const OutlineRequest& outlines = {});

// The lines of the strikes that will get files, in their order, appended to
// lines; lists the file without writing or saying anything. Ends through
// fail at damage, the strikes before it listed.
void list_strikes_with_files(const FontImage& font, std::vector<StrikeLine>& lines,
                             const OutlineRequest& outlines = {});

// How many strikes will get files, for the page's "strike n of m". Ends
// through fail.
std::size_t count_strikes_with_files(const FontImage& font, const OutlineRequest& outlines = {});
