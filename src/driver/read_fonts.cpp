#include "driver/read_fonts.h"

#include "driver/font_kinds.h"
#include "driver/gunzip.h"
#include "pipeline/compose_ahead.h"

namespace {

FontImage inflated(const FontImage& font)
{
#if KELMU_HAVE_ZLIB
    return gunzip_font_image(font);
#else
    (void)font;
    fail("this build reads no gzip-compressed fonts (built without zlib; install zlib1g-dev and build again)");
#endif
}

// The bytes a front end reads: the file's own, or what its gzip wrapping
// holds. One level: Debian's fonts have no more, and a bomb has every
// level to spend.
FontImage unwrapped(const FontImage& file)
{
    if (!is_gzip(file)) return file;
    FontImage inner = inflated(file);
    if (is_gzip(inner)) fail("the gzip-compressed file holds gzip-compressed data again; only one level is read.");
    return inner;
}

const FontKindRow& kind_of(const FontImage& font)
{
    if (const FontKindRow* row = find_font_kind(font)) return *row;
    fail("This file is not a TrueTypeFont (it is none of the kinds the tool reads: %s, or any of them "
         "gzip-compressed).",
         font_kind_names().c_str());
}

}  // namespace

void read_fonts(const FontImage& file, const FontOut& out, const OutlineRequest& outlines)
{
    const bool drawing = !outlines.sizes.empty();
    if (drawing) require_outline_drawing();
    const bool compressed = is_gzip(file);
    bool said = false;
    const FontOut marked{[&](const std::string& line) {
                             out.say(compressed && !said ? line + ", gzip-compressed" : line);
                             said = true;
                         },
                         out.convert, out.outline_hint, out.has_outlines};
    try {
        const FontImage font = unwrapped(file);
        const FontKindRow& kind = kind_of(font);
        if (!drawing) {
            kind.read(font, marked);
        } else if (kind.draw) {
            kind.draw(font, outlines, marked);
        } else {
            // Read as without -s, for its kind line and its damage.
            kind.read(font, {marked.say, [](const FontStrikes&, const PrefixBuffer&) {
                                 fail("This font has no outlines to draw at the -s sizes.");
                             }});
        }
    } catch (const Failure&) {
        // The kind is not known where inflating failed; the line says what is.
        if (compressed && !said) out.say("  gzip-compressed file");
        throw;
    }
}

void list_strikes_with_files(const FontImage& font, std::vector<StrikeLine>& lines, const OutlineRequest& outlines)
{
    read_fonts(font,
               {[](const std::string&) {}, [&](const FontStrikes& strikes, const PrefixBuffer&) {
                    for (const StrikeSource& source : measured(strikes).strikes)
                        if (gets_files(source)) lines.push_back(source.line);
                }},
               outlines);
}

std::size_t count_strikes_with_files(const FontImage& font, const OutlineRequest& outlines)
{
    std::vector<StrikeLine> lines;
    list_strikes_with_files(font, lines, outlines);
    return lines.size();
}
