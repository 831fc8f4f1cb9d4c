#pragma once

#include <cstdint>
#include <span>

// The text the output files are named after: "???" (the no-name mark) until a
// front end replaces it, then at most 999 characters and a zero byte.
constexpr int prefix_capacity = 1000;
struct PrefixBuffer {
    char text[prefix_capacity];
};

void reset_prefix(PrefixBuffer& prefix);
bool is_no_name_mark(const PrefixBuffer& prefix);

// Replaces the prefix with the bytes that can stand in a file name on every
// platform, judged one by one whatever the encoding.
void set_prefix_text(PrefixBuffer& prefix, std::span<const std::uint8_t> text);

enum class CellFileKind { a, j };

// The file's name in a 256-byte buffer; a long prefix is cut so the whole
// name fits in 255 bytes.
void build_cell_file_name(char (&name)[256], CellFileKind kind, int widthMax, int cell_height,
                          const PrefixBuffer& prefix);
