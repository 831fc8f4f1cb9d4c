#pragma once

#include <string>
#include <vector>

#include "cells/cell_file.h"
#include "font_image.h"
#include "outline/outline_font.h"
#include "pipeline/compose_ahead.h"

// The whole run from the command line; returns the exit status.
int run_tool(int argc, char** argv);

// Everything after the file is read: gzip unwrapped, the kind found, its
// lines said and every font's strikes written into the sink, composed on up
// to workers threads; file_event, where set, hears of each file. With ank,
// every A file takes that font's cells instead. With sizes in outlines, the
// font's outlines are drawn at them instead of its bitmaps being read. A
// name, where given, is the files' prefix in place of each font's own. Ends
// through fail.
struct AnkFont;
void convert_font(FontImage font, const CellSink& sink = {}, unsigned workers = available_workers(),
                  const FileEvent& file_event = {}, const AnkFont* ank = nullptr,
                  const OutlineRequest& outlines = {}, const std::string& name = {});

// The font image as the run reads it: a copy of its own where the sink's
// folder may hold the very file it is mapped from.
FontImage guarded(FontImage font, const CellSink& sink);
