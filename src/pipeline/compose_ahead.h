#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "cells/cell_file.h"
#include "cells/file_name.h"
#include "pipeline/strike_source.h"

// How many threads the machine lends this process.
unsigned available_workers();

// The workers that compose beside the writer for a font of `strikes` strikes
// taken on, where `threads` threads may run: bounded by the threads, the
// strikes, the memory the system has free and the cores it is not busy with
// (but two where the threads and strikes allow).
unsigned workers_for(std::size_t strikes, unsigned threads);

// Whether a measured strike has files of its own: it is no taller than the
// cell (or its glyphs fit), measuring it met no damage and nothing passed it
// over.
bool gets_files(const StrikeSource& source);

// The strikes of a font, each measured on this thread where it is still to
// be measured; damage in measuring is kept in its failure.
FontStrikes measured(const FontStrikes& font);

// widthMax: the header of the file's blank cells.
using FileEvent = std::function<void(const std::string& path, int widthMax, bool complete)>;

// Where a font's files go and who hears of them.
struct WriteTarget {
    const PrefixBuffer& prefix;
    const CellSink& sink;
    std::function<void(const std::string& line)> say;  // a line for standard output, without its newline
    // Told of each file as it is opened and once it is complete (the page's
    // progress); may be empty.
    FileEvent file_event;
    unsigned workers;
};

// Writes the A and J files of every strike that gets files into the sink, and
// a line for every taller one, in the font's order; then reports the failure
// that ended the font's listing, if any. Returns the files written. With
// workers of two or more and two strikes or more that get files, strikes are
// measured and composed ahead on up to workers_for more threads, and on this
// one while it waits; what is written and said is the same.
std::size_t convert_strikes(const FontStrikes& font, const WriteTarget& target);
