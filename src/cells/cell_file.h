#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "file_closer.h"

// A cell file written into memory.
struct MemoryFile {
    std::string name;
    std::vector<std::uint8_t> bytes;  // unless only counted
    std::size_t size = 0;
    // Kept with the bytes: the cells, in file order, of codes without a glyph.
    std::vector<std::uint16_t> no_glyph_cells;
};

// Where a run's cell files go: into a folder, or into memory when memory is
// set (the fuzzer, tests, the page in the browser).
struct CellSink {
    std::string folder;  // empty: the current folder
    std::vector<MemoryFile>* memory = nullptr;
    bool count_only = false;  // into memory, keep each file's size alone
    // The names of the files this run has opened so far: the same name twice
    // in a run replaces its first file. Copies of the sink share it.
    std::shared_ptr<std::set<std::string>> opened = std::make_shared<std::set<std::string>>();
};

// What opening a file put in place of a file of the same name.
enum class Replaced { nothing, existing, this_run };

// One cell file being written.
struct CellFile {
    FileHandle file;
    MemoryFile* memory = nullptr;
    bool count_only = false;
    std::string path;          // as opened, for the messages
    std::size_t size = 0;      // the bytes the whole file holds
    std::size_t written = 0;   // so far
    Replaced replaced = Replaced::nothing;
};

// Creates or truncates the file name in the sink, to hold size bytes; ends
// the run with "fopen", the file and the reason when it cannot. A name that
// is a symbolic link is written through, and replaces what it points to.
CellFile open_cell_file(const CellSink& sink, const char* name, std::size_t size);

// Bytes ready to go out. A file goes out in as few writes as its cells are
// ready for, each ending on a 64 KiB boundary, and its last part as it
// closes: as through the 64 KiB stream buffer the cells were once written
// into one by one, so that a device that refuses bytes is met by the same
// call. Ends the run with "fwrite", the file, the reason and how much of it
// was written.
constexpr std::size_t write_block = std::size_t(1) << 16;
void write_cell_bytes(CellFile& file, std::span<const std::uint8_t> bytes);

// Writes what is left and closes the file; ends the run with "fclose", the
// file and the reason when either fails.
void close_cell_file(CellFile& file, std::span<const std::uint8_t> rest);

// Writes what is left of a file cut short by damage, ignoring any failure of
// its own: the damage is what the run reports.
void abandon_cell_file(CellFile& file, std::span<const std::uint8_t> rest);

// The note said after a file's "Writing" line where it replaced one; empty
// where it replaced nothing.
const char* replaced_note(Replaced replaced);
