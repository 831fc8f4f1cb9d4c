#include "x11/x11_font.h"

#include <algorithm>
#include <memory>

#include "cell_layout.h"

GlyphClip clip_glyph(int ascent, int width, int height, int x_offset, int y_offset)
{
    // 64-bit sums: a hostile ascent and offsets may each be near the int range.
    const std::int64_t top = std::int64_t(ascent) - (std::int64_t(height) + y_offset);
    const std::int64_t left = x_offset;
    GlyphClip clip{};
    clip.row_first = int(std::clamp<std::int64_t>(-top, 0, height));
    clip.row_end = int(std::clamp<std::int64_t>(cell_rows - top, clip.row_first, height));
    clip.column_first = int(std::clamp<std::int64_t>(-left, 0, width));
    clip.column_end = int(std::clamp<std::int64_t>(cell_columns - left, clip.column_first, width));
    clip.top = int(std::clamp<std::int64_t>(top, -0x40000000, 0x40000000));
    clip.left = int(std::clamp<std::int64_t>(left, -0x40000000, 0x40000000));
    return clip;
}

KeptGlyph kept_part(const X11Glyph& glyph, const GlyphClip& clip, std::uint64_t bits_pos)
{
    KeptGlyph kept{};
    kept.advance = glyph.advance;
    kept.cell_height = clip.row_end - clip.row_first;
    kept.cell_width = clip.column_end - clip.column_first;
    if (kept.cell_height == 0 || kept.cell_width == 0) kept.cell_height = kept.cell_width = 0;
    kept.cell_top = clip.top + clip.row_first;
    kept.cell_left = clip.left + clip.column_first;
    kept.bits_pos = bits_pos;
    return kept;
}

FontImage image_of(std::vector<std::uint8_t> bytes)
{
    auto owner = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return {{owner->data(), owner->size()}, owner, std::nullopt};
}
