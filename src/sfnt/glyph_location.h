#pragma once

#include <cstdint>
#include <optional>

#include "font_image.h"
#include "glyph_id.h"
#include "sfnt/strike.h"

// The horizontal metrics of a glyph, which are all a cell needs.
struct GlyphMetrics {
    std::uint8_t width;
    std::uint8_t height;
    std::uint8_t advance;
    int bearingX;
    int bottom;  // horiBearingY - height
};

// The horizontal fields of small or big glyph metrics at pos; what names them
// when they lie outside the file. Only the first five bytes are read, of big
// metrics too. Inline: every cell of image formats 1, 2, 6 and 7 reads them.
inline GlyphMetrics read_glyph_metrics(const FontImage& font, std::uint64_t pos, const char* what)
{
    const auto m = read_span(font, pos, 5, what);
    return {m[1], m[0], m[4], std::int8_t(m[2]), std::int8_t(m[3]) - m[0]};
}

// Where a glyph's image lies and, for index formats 2 and 5, its metrics.
struct GlyphImage {
    GlyphId glyph;
    std::uint64_t image_offset;  // from the start of the bitmap data table
    std::uint64_t bitmap_data;
    int imageFormat;
    int indexFormat;
    bool has_metrics;  // the index subtable supplied the metrics
    GlyphMetrics metrics;
};

// One thread's look at a loaded strike: the shared index, and what this
// thread has learnt of it.
struct StrikeView {
    const FontImage& font;
    const Strike& strike;
    std::uint64_t bitmap_data;
    StrikeCache cache;
};

// Fills image with where glyph g lies in subtable index subtable of the
// strike; false when the index lists no image for it. Ends the run on an
// unsupported index format or an index read outside the file.
bool locate_glyph(StrikeView& view, int subtable, GlyphId g, GlyphImage& image);

// The image of glyph g in the strike, into slot: through the first subtable
// whose range holds it, or nothing when none does or its index lists no
// image. Filled in place: cells are located ahead a slot at a time.
inline void locate_into(StrikeView& view, GlyphId g, std::optional<GlyphImage>& slot)
{
    const int subtable = find_subtable(view.strike, g);
    if (subtable < 0 || !locate_glyph(view, subtable, g, slot.emplace())) slot.reset();
}

inline std::optional<GlyphImage> locate_in_strike(StrikeView& view, GlyphId g)
{
    std::optional<GlyphImage> image;
    locate_into(view, g, image);
    return image;
}
