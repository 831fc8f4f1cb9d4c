#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One font of a file: the whole file, or one member of a collection, each
// with its own sfnt header and table directory.
struct SfntFont {
    int member;            // face index for FreeType, 0 outside a collection
    std::uint64_t offset;  // of the sfnt header
    std::string kind;      // the tool's kind line for it
};

struct SfntFile {
    bool collection;
    std::vector<SfntFont> fonts;
};

// Reads the 'ttcf' header (numFonts at 8, offsetTable at 12) when there is
// one; throws std::runtime_error when a member lies outside the file.
SfntFile read_sfnt_file(const std::vector<std::uint8_t>& file);

// The start of the tool's file names for the font at sfnt: in its first
// 'name' table, the first record of platform 1 or 3 with nameID 6 or 4 and
// some length, filtered to what a file name can hold, or "sbit" without one.
std::string file_name_prefix(const std::vector<std::uint8_t>& file, std::uint64_t sfnt);
