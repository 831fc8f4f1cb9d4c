#pragma once

#include <vector>

#include "cells/cell_file.h"
#include "font_image.h"
#include "pipeline/compose_ahead.h"
#include "pipeline/font_out.h"

// The whole run from the command line; returns the exit status.
int run_tool(int argc, char** argv);

// Reads the file through the front end of its kind, gzip unwrapped first,
// handing out each line and font as it comes: the first line (the file's
// kind) marked ", gzip-compressed" for a gzip file, and where such a file
// fails before any line, "  gzip-compressed file" before the failure goes on.
void read_fonts(const FontImage& file, const FontOut& out);

// Everything after the file is read: gzip unwrapped, the kind found, its
// lines said and every font's strikes written into the sink, composed on up
// to workers threads; file_event, where set, hears of each file. With ank,
// every A file takes that font's cells instead. Ends through fail.
struct AnkFont;
void convert_font(FontImage font, const CellSink& sink = {}, unsigned workers = available_workers(),
                  const FileEvent& file_event = {}, const AnkFont* ank = nullptr);

// The font image as the run reads it: a copy of its own where the sink's
// folder may hold the very file it is mapped from.
FontImage guarded(FontImage font, const CellSink& sink);

// The lines of the strikes that will get files, in their order, appended to
// lines; lists the file without writing or saying anything. Ends through
// fail at damage, the strikes before it listed.
void list_strikes_with_files(const FontImage& font, std::vector<StrikeLine>& lines);

// How many strikes will get files, for the page's "strike n of m". Ends
// through fail.
std::size_t count_strikes_with_files(const FontImage& font);
