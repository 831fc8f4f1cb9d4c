#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "../font/cmap.h"
#include "../font/name_prefix.h"
#include "font_image.h"
#include "glyph_id.h"
#include "strike.h"

enum class CellFileKind { a, j };

constexpr int a_file_cells = 159;
constexpr int j_file_cells = 94 * 94;

struct ShiftJis {
    std::uint8_t lead;
    std::uint8_t trail;
};

// The glyph of every code of both files, in file order (A then J), filled as
// the codes are first looked up: the cmap is the same for every strike.
struct CodeGlyphCache {
    static constexpr GlyphId unknown = -2;
    std::vector<GlyphId> glyphs = std::vector<GlyphId>(a_file_cells + j_file_cells, unknown);
};

// Writes the A and J files of every strike no taller than the cell.
void convert_strikes(const FontImage& font, std::uint64_t location_table, std::uint64_t bitmap_data,
                     const SegmentTable& segments, const PrefixBuffer& prefix);

// The file's name in a 256-byte buffer; a long prefix is cut so the whole
// name fits in 255 bytes.
void build_cell_file_name(char (&name)[256], CellFileKind kind, const Strike& strike,
                          const PrefixBuffer& prefix);

void write_cell_file(CellFileKind kind, const FontImage& font, Strike& strike,
                     std::uint64_t bitmap_data, const SegmentTable& segments,
                     const PrefixBuffer& prefix, CodeGlyphCache& cache);

// With j1 = 0, j2 is a single-byte code; otherwise (j1, j2) is a JIS X 0208
// row and column. Codes that code page 932 leaves unassigned have no glyph.
GlyphId code_to_glyph(const FontImage& font, const SegmentTable& segments, int j1, int j2);

ShiftJis jis_to_shift_jis(int j1, int j2);

void write_code_cell(std::FILE* file, const FontImage& font, Strike& strike,
                     std::uint64_t bitmap_data, GlyphId g);
