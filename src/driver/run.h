#pragma once

#include "cells/cell_file.h"
#include "font_image.h"
#include "pipeline/compose_ahead.h"

// The whole run from the command line; returns the exit status.
int run_tool(int argc, char** argv);

// Everything after the file is read: the kind line, and every font's strikes
// written into the sink, composed on up to workers threads. Ends through
// fail.
void convert_font(FontImage font, const CellSink& sink = {}, unsigned workers = available_workers());
