#include "sfnt/glyph_image.h"

#include <cstring>

#include "cells/draw_bits.h"

namespace {

// The metrics and bitmap of an image of one of the simple formats; composite
// formats give false, every other ends the run.
bool read_simple_image(const FontImage& font, const GlyphImage& image, GlyphMetrics& metrics,
                       std::uint64_t& bitmap_pos, bool& byte_aligned)
{
    const std::uint64_t image_pos = image.bitmap_data + image.image_offset;
    // Formats 1, 2, 6 and 7 open with small (5 bytes) or big (8 bytes)
    // metrics; format 5 takes them from its index subtable.
    bitmap_pos = image_pos;
    byte_aligned = image.imageFormat == 1 || image.imageFormat == 6;
    switch (image.imageFormat) {
    case 1:
    case 2:
    case 6:
    case 7: {
        const bool big = image.imageFormat >= 6;
        metrics = read_glyph_metrics(font, image_pos, big ? "bigGlyphMetrics" : "smallGlyphMetrics");
        bitmap_pos += big ? 8 : 5;
        return true;
    }
    case 5:
        // Only index formats 2 and 5 carry the metrics this format leaves out.
        if (!image.has_metrics)
            fail("imageFormat 5 is not supported with indexFormat %d.", image.indexFormat);
        metrics = image.metrics;
        return true;
    case 8:
    case 9:
        return false;
    default:
        fail("imageFormat %d is not supported.", image.imageFormat);
    }
}

constexpr int max_composite_depth = 16;
constexpr int max_components_per_cell = 4096;

// The composites being drawn, outermost first, and the components drawn so
// far for the cell.
struct CompositeWalk {
    GlyphId chain[max_composite_depth];
    int depth = 0;
    int drawn = 0;
};

void draw_composite(Cell& cell, StrikeView& view, const GlyphImage& image, std::uint64_t count_pos, int top,
                    int left, CompositeWalk& walk);

// Format 8: small metrics, a pad byte, then numComponents; format 9: big
// metrics, then numComponents. The components follow the count.
std::uint64_t components_of(const FontImage& font, const GlyphImage& image, GlyphMetrics* metrics)
{
    const std::uint64_t image_pos = image.bitmap_data + image.image_offset;
    const bool big = image.imageFormat == 9;
    if (metrics) *metrics = read_glyph_metrics(font, image_pos, big ? "bigGlyphMetrics" : "smallGlyphMetrics");
    return image_pos + (big ? 8 : 6);
}

// The bitmap of a simple image as the cell drawer takes it.
BitmapShape shape_of(const GlyphMetrics& metrics, int depth, bool byte_aligned)
{
    return {metrics.width, metrics.height, depth, row_bits_of(metrics.width, depth, byte_aligned), BitOrder::msb_first};
}

void draw_component(Cell& cell, StrikeView& view, GlyphId g, int top, int left, CompositeWalk& walk)
{
    const auto image = locate_in_strike(view, g);
    if (!image) return;
    GlyphMetrics metrics;
    std::uint64_t bitmap_pos;
    bool byte_aligned;
    if (read_simple_image(view.font, *image, metrics, bitmap_pos, byte_aligned)) {
        // Drawn apart and OR-ed in: the row writer stores whole rows.
        Cell part{};
        draw_bits(part, view.font, bitmap_pos, shape_of(metrics, view.strike.header.bit_depth, byte_aligned), top,
                  left);
        for (int i = cell_header_bytes; i < cell_size; ++i) cell.bytes[i] |= part.bytes[i];
        return;
    }
    // A composite component's own box is not used: its components are
    // placed from the component's position.
    draw_composite(cell, view, *image, components_of(view.font, *image, nullptr), top, left, walk);
}

void draw_composite(Cell& cell, StrikeView& view, const GlyphImage& image, std::uint64_t count_pos, int top,
                    int left, CompositeWalk& walk)
{
    const FontImage& font = view.font;
    for (int i = 0; i < walk.depth; ++i)
        if (walk.chain[i] == image.glyph) fail("Composite glyph %d contains itself.", image.glyph);
    if (walk.depth == max_composite_depth)
        fail("Composite glyph %d nests deeper than %d levels.", walk.chain[0], max_composite_depth);
    walk.chain[walk.depth++] = image.glyph;
    const std::uint16_t numComponents = read_u16(font, count_pos, "numComponents");
    for (std::uint64_t k = 0; k < numComponents; ++k) {
        if (++walk.drawn > max_components_per_cell)
            fail("Composite glyph %d draws more than %d components.", walk.chain[0], max_components_per_cell);
        const std::uint64_t component = count_pos + 2 + 4 * k;
        const auto glyph = static_cast<GlyphId>(read_u16(font, component, "glyphCode"));
        const int xOffset = read_i8(font, component + 2, "xOffset");
        const int yOffset = read_i8(font, component + 3, "yOffset");
        draw_component(cell, view, glyph, top + yOffset, left + xOffset, walk);
    }
    --walk.depth;
}

// The cell row of a glyph's top row.
int glyph_top(const GlyphMetrics& glyph, const CellLine& line)
{
    return line.ascent - (glyph.bottom + glyph.height);
}

}  // namespace

void compose_glyph_cell(Cell& cell, StrikeView& view, const GlyphImage& image, const CellLine& line)
{
    cell = Cell{};
    GlyphMetrics metrics;
    std::uint64_t bitmap_pos;
    bool byte_aligned;
    if (read_simple_image(view.font, image, metrics, bitmap_pos, byte_aligned)) {
        write_cell_header(cell, metrics.advance);
        draw_bits(cell, view.font, bitmap_pos, shape_of(metrics, view.strike.header.bit_depth, byte_aligned),
                  glyph_top(metrics, line), metrics.bearingX);
        return;
    }
    // Its glyph ID matters only to a cycle, and a glyph whose image forms
    // none gives the same cell as every other glyph of that image.
    auto& drawn_cells = view.cache.composite_cells;
    const std::uint64_t key = (image.bitmap_data + image.image_offset) << 1 | (image.imageFormat == 9);
    if (const auto drawn = drawn_cells.find(key); drawn != drawn_cells.end()) {
        std::memcpy(cell.bytes, drawn->second.data(), sizeof cell.bytes);
        return;
    }
    // The composite's metrics place its box, as a glyph's do, and give the
    // advance; its components are drawn from the box's top left.
    const std::uint64_t count_pos = components_of(view.font, image, &metrics);
    write_cell_header(cell, metrics.advance);
    CompositeWalk walk;
    draw_composite(cell, view, image, count_pos, glyph_top(metrics, line), metrics.bearingX, walk);
    std::memcpy(drawn_cells[key].data(), cell.bytes, sizeof cell.bytes);
}

void compose_code_cell(Cell& cell, StrikeView& view, GlyphId g, const CellLine& line)
{
    if (const auto image = locate_in_strike(view, g))
        compose_glyph_cell(cell, view, *image, line);
    else
        compose_blank_cell(cell, line.widthMax);
}

void compose_glyph_cell(Cell& cell, const FontImage& font, const GlyphImage& image, const Strike& strike)
{
    StrikeView view{font, strike, image.bitmap_data, {}};
    compose_glyph_cell(cell, view, image, strike_line(strike));
}

void compose_code_cell(Cell& cell, const FontImage& font, const Strike& strike, std::uint64_t bitmap_data, GlyphId g)
{
    StrikeView view{font, strike, bitmap_data, {}};
    compose_code_cell(cell, view, g, strike_line(strike));
}

std::optional<InkRows> ink_rows_of(const FontImage& font, const GlyphImage& image)
{
    GlyphMetrics metrics;
    std::uint64_t bitmap_pos;
    bool byte_aligned;
    if (!read_simple_image(font, image, metrics, bitmap_pos, byte_aligned)) components_of(font, image, &metrics);
    if (metrics.width == 0 || metrics.height == 0) return std::nullopt;
    return InkRows{metrics.bottom + metrics.height, metrics.bottom};
}
