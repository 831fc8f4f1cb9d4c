#include "outline/outline_font.h"

#include <string>

#include "outline/outline_strike.h"
#include "sfnt/cmap.h"
#include "sfnt/code_glyphs.h"
#include "sfnt/name_prefix.h"
#include "sfnt/table_list.h"

namespace {

// The strikes of one font with outlines, a size each: FreeType opens the face
// here once to round each size's line, before any strike is drawn.
FontStrikes outline_strikes(const FontImage& font, int face_index, const OutlineRequest& request,
                            const std::shared_ptr<const ReachedGlyphs>& reached)
{
    FontStrikes strikes;
    strikes.failure = capture_failure([&] {
        const OwnedFace face = open_outline_face(font, face_index);
        for (const int size : request.sizes) {
            const OutlineSize drawing{font, face_index, size, request.hinting, set_pixel_size(*face, size)};
            strikes.strikes.push_back(outline_strike(drawing, reached));
        }
    });
    return strikes;
}

// One font's name, cmap and strikes; a font without outlines is refused
// when it is the file's only one, and otherwise passed over (false).
bool draw_font(const FontImage& font, std::uint64_t sfnt_pos, int face_index, bool only, const OutlineRequest& request,
               const FontOut& out)
{
    const TableList tables = build_table_list(font, sfnt_pos);
    PrefixBuffer prefix;
    reset_prefix(prefix);
    if (const auto name = find_table(tables, "name", nullptr, TableMatch::first))
        read_name_prefix(font, *name, prefix);

    if (!sfnt_has_outlines(font, sfnt_pos)) {
        if (only) fail("This font has no outlines to draw at the -s sizes.");
        return false;
    }
    const auto cmap = find_table(tables, "cmap", nullptr, TableMatch::last);
    if (!cmap) fail("This font has no cmap-data.");

    const SegmentTable segments = open_unicode_cmap(font, *cmap);
    const auto reached = reach_glyphs(look_up_codes(font, segments));
    out.convert(outline_strikes(font, face_index, request, reached), prefix);
    return true;
}

}  // namespace

void draw_outline_fonts(const FontImage& font, const OutlineRequest& request, const FontOut& out)
{
    const std::uint32_t version = bytes_after(font, 0) >= 4 ? read_u32(font, 0, "sfnt version") : 0;
    const char* kind_line = outline_kind_line(version);
    // Every other kind is told, or refused, as without -s.
    const FontKind kind = kind_line ? FontKind::single : check_font_kind(font, kind_line);
    out.say(kind_line);
    if (kind == FontKind::single) {
        draw_font(font, 0, 0, true, request, out);
        return;
    }
    const std::vector<std::uint32_t> offsets = read_collection_offsets(font);
    for (std::size_t member = 0; member < offsets.size(); ++member) {
        const std::string number = std::to_string(member);
        const char* member_kind = outline_kind_line(read_u32(font, offsets[member], "sfnt version"));
        if (!member_kind) {
            out.say("  Member " + number + ": not a TrueType font, passed over");
            continue;
        }
        out.say(member_kind);
        if (!draw_font(font, offsets[member], static_cast<int>(member), false, request, out))
            out.say("  Member " + number + ": no outlines, passed over");
    }
}
