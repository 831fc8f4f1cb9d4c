/*
 * Helpers shared by the BDF and PCF readers: they match property names to fields and cut glyphs
 * down to the cell. A glyph's box goes through clip_glyph for the rows and columns that land in
 * the cell, and kept_part turns that clip into the record drawing uses.
 */
#include "x11/x11_font.h"

#include <algorithm>
#include <memory>

#include "cell_layout.h"

const PropertyField* find_property(std::string_view name)
{
    using P = X11Properties;
    // Static because callers get a pointer into this table; each entry has exactly one non-null
    // member pointer.
    static constexpr PropertyField fields[] = {
        {"FONT", &P::FONT, nullptr},
        {"FAMILY_NAME", &P::FAMILY_NAME, nullptr},
        {"ADD_STYLE_NAME", &P::ADD_STYLE_NAME, nullptr},
        {"WEIGHT_NAME", &P::WEIGHT_NAME, nullptr},
        {"SLANT", &P::SLANT, nullptr},
        {"SETWIDTH_NAME", &P::SETWIDTH_NAME, nullptr},
        {"CHARSET_REGISTRY", &P::CHARSET_REGISTRY, nullptr},
        {"CHARSET_ENCODING", &P::CHARSET_ENCODING, nullptr},
        {"FONT_ASCENT", nullptr, &P::FONT_ASCENT},
        {"FONT_DESCENT", nullptr, &P::FONT_DESCENT},
    };
    for (const PropertyField& field : fields)
        if (name == field.name) return &field;
    return nullptr;
}

GlyphClip clip_glyph(int ascent, const GlyphBox& box)
{
    // 64-bit sums: a hostile ascent and offsets may each be near the int range.
    const std::int64_t top = std::int64_t(ascent) - (std::int64_t(box.height) + box.y_offset);
    const std::int64_t left = box.x_offset;
    GlyphClip clip{};
    // With ascent 12, height 16 and y_offset -2, top is -2, so the first two rows are cut.
    // row_first then bounds row_end from below, so a glyph wholly outside gives an empty range,
    // not a negative one.
    clip.row_first = int(std::clamp<std::int64_t>(-top, 0, box.height));
    clip.row_end = int(std::clamp<std::int64_t>(cell_rows - top, clip.row_first, box.height));
    clip.column_first = int(std::clamp<std::int64_t>(-left, 0, box.width));
    clip.column_end = int(std::clamp<std::int64_t>(cell_columns - left, clip.column_first, box.width));
    // Narrowed to fit int; row_first is above 0 only where top is negative, so their sum in
    // kept_part cannot overflow.
    clip.top = int(std::clamp<std::int64_t>(top, -0x40000000, 0x40000000));
    clip.left = int(std::clamp<std::int64_t>(left, -0x40000000, 0x40000000));
    return clip;
}

KeptGlyph kept_part(int advance, const GlyphClip& clip, std::uint64_t bits_pos)
{
    KeptGlyph kept{};
    kept.advance = advance;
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
    // Moved before the view is taken, so the view points at the bytes the shared owner keeps
    // alive.
    auto owner = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return {{owner->data(), owner->size()}, owner, std::nullopt};
}
