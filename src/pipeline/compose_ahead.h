#pragma once

#include "cells/cell_file.h"
#include "cells/file_name.h"
#include "pipeline/strike_source.h"

// How many threads the machine lends this process.
unsigned available_workers();

// Writes the A and J files of every strike no taller than the cell into the
// sink, and a line for every taller one, in the font's order; then reports
// the failure that ended the font's listing, if any. With workers of two or
// more and two usable strikes or more, strikes are composed ahead on two
// threads while this one writes; what is written and said is the same.
void convert_strikes(const FontStrikes& font, const PrefixBuffer& prefix, const CellSink& sink, unsigned workers);
