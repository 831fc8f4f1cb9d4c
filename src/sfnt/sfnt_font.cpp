#include "sfnt/sfnt_font.h"

#include <algorithm>
#include <memory>
#include <string>
#include <optional>
#include <unordered_map>

#include "cells/code_order.h"
#include "sfnt/cmap.h"
#include "sfnt/glyph_image.h"
#include "sfnt/name_prefix.h"
#include "sfnt/strike.h"
#include "sfnt/table_list.h"

namespace {

// The glyph of every code of both files, in file order, looked up once per
// font: the cmap is the same for every strike. The lookups stop at the first
// that fails; a strike that reaches that code fails there.
struct CodeGlyphs {
    std::vector<GlyphId> glyphs;
    std::exception_ptr failure;  // of the lookup of code glyphs.size()
};

// A glyph the cmap gives, where it gives more than .notdef or nothing.
bool is_drawn(GlyphId g)
{
    return g != no_glyph && g != 0;
}

GlyphId code_to_glyph(const FontImage& font, const SegmentTable& segments, CellCode code)
{
    const int unit = cp932_unit_of(code);
    if (unit < 0) return no_glyph;
    const GlyphId g = lookup_glyph(font, segments, static_cast<std::uint16_t>(unit));
    const int other = other_form_unit(unit);
    if (is_drawn(g) || other < 0) return g;
    // A font that names the character by its other form only.
    const GlyphId h = lookup_glyph(font, segments, static_cast<std::uint16_t>(other));
    return is_drawn(h) ? h : g;
}

std::shared_ptr<const CodeGlyphs> look_up_codes(const FontImage& font, const SegmentTable& segments)
{
    auto codes = std::make_shared<CodeGlyphs>();
    codes->glyphs.reserve(strike_cells);
    codes->failure = capture_failure([&] {
        for (int cell = 0; cell < strike_cells; ++cell)
            codes->glyphs.push_back(code_to_glyph(font, segments, code_of_cell(cell)));
    });
    return codes;
}

// Images are located this many cells ahead of the cell being made, so that
// each is fetched from memory while the cells before it are composed.
constexpr int located_ahead = 8;

// Where the glyph of each of the next cells lies, located ahead; a failed
// lookup or location is kept until its cell is reached, since the cells
// before it are still made.
struct LocatedAhead {
    std::optional<GlyphImage> images[located_ahead];
    int located;    // cells located so far
    int failed_at;  // the first cell that cannot be made, or the end
    std::exception_ptr failure;
};

void locate_next(LocatedAhead& ahead, StrikeView& view, const CodeGlyphs& codes)
{
    const int cell = ahead.located;
    if (cell >= ahead.failed_at) return;
    if (static_cast<std::size_t>(cell) >= codes.glyphs.size()) {
        ahead.failed_at = cell;
        ahead.failure = codes.failure;
        return;
    }
    std::optional<GlyphImage>& image = ahead.images[cell % located_ahead];
    if (const std::exception_ptr failure = capture_failure(
            [&] { locate_into(view, codes.glyphs[static_cast<std::size_t>(cell)], image); })) {
        ahead.failed_at = cell;
        ahead.failure = failure;
        return;
    }
    if (image) prefetch_bytes(view.font, image->bitmap_data + image->image_offset);
    ++ahead.located;
}

// Visits cells [first, end) in order with the image of each (or nothing),
// located ahead; ends at damage, at the cell where it lies.
template <typename Visit>
void visit_located(StrikeView& view, const CodeGlyphs& codes, int first, int end, Visit visit)
{
    LocatedAhead ahead{{}, first, end, nullptr};
    for (int i = 0; i < located_ahead; ++i) locate_next(ahead, view, codes);
    for (int cell = first; cell < end; ++cell) {
        if (cell == ahead.failed_at) std::rethrow_exception(ahead.failure);
        visit(cell, ahead.images[cell % located_ahead]);
        locate_next(ahead, view, codes);
    }
}

// Cells [first, end) into out; ends at damage with complete counting the
// cells before it.
void compose_cells(StrikeView& view, const CodeGlyphs& codes, const CellLine& line, Cell* out, int first, int end,
                   int& complete)
{
    visit_located(view, codes, first, end, [&](int cell, const std::optional<GlyphImage>& image) {
        if (image)
            compose_glyph_cell(out[cell], view, *image, line);
        else
            compose_blank_cell(out[cell], line.widthMax);
        complete = cell + 1;
    });
}

// A loaded strike as one thread composes it.
struct ComposingStrike {
    Strike strike{};
    std::optional<StrikeView> view;
};

struct SfntTables {
    std::uint64_t location_table;
    std::uint64_t bitmap_data;
};

// The rows from the highest ink of the glyphs the strike's codes reach down to
// the lowest, or nothing when none has ink; every reached glyph's metrics
// are read, and damage in them fails as composing would.
std::optional<InkRows> measure_ink(const FontImage& font, const SfntTables& tables, std::int32_t k,
                                   const CodeGlyphs& codes)
{
    Strike strike{};
    load_strike(font, tables.location_table, k, strike, true);
    StrikeView view{font, strike, tables.bitmap_data, {}};
    std::optional<InkRows> span;
    visit_located(view, codes, 0, strike_cells, [&](int, const std::optional<GlyphImage>& image) {
        if (!image) return;
        const auto ink = ink_rows_of(font, *image);
        if (!ink) return;
        if (!span) span = ink;
        span->top = std::max(span->top, ink->top);
        span->bottom = std::min(span->bottom, ink->bottom);
    });
    return span;
}

// Composes strike k on the line given.
std::function<CellComposer()> composer_start(const FontImage& font, const SfntTables& tables, std::int32_t k,
                                             std::shared_ptr<const CodeGlyphs> codes, const CellLine& line)
{
    return [&font, tables, k, codes, line]() -> CellComposer {
        auto composing = std::make_shared<ComposingStrike>();
        load_strike(font, tables.location_table, k, composing->strike, true);
        composing->view.emplace(StrikeView{font, composing->strike, tables.bitmap_data, {}});
        return [composing, codes, line](Cell* out, int first, int end, int& complete) {
            compose_cells(*composing->view, *codes, line, out, first, end, complete);
        };
    };
}

StrikeSource strike_source(const FontImage& font, const SfntTables& tables, std::int32_t k, const StrikeHeader& header,
                           std::shared_ptr<const CodeGlyphs> codes)
{
    StrikeSource source;
    source.line = {header.widthMax, header.cell_height, header.cell_height + header.minAfterBL, header.ppemY};
    source.start = composer_start(font, tables, k, codes, {source.line.ascent, header.widthMax});
    if (header.cell_height > cell_rows) {
        // A line made tall by glyphs no cell asks for: the cells may still
        // hold every glyph they do ask for. Measuring is left to the
        // pipeline, which does it beside the strikes before this one, not
        // ahead of them.
        source.measure = [&font, tables, k, header, codes, unmeasured = source]() {
            StrikeSource measured = unmeasured;
            measured.measure = nullptr;
            const auto ink = measure_ink(font, tables, k, *codes);
            const int rows = ink ? ink->top - ink->bottom : 0;
            measured.tall = TallStrike{header.cell_height, rows};
            if (ink && rows <= cell_rows) {
                measured.line = {header.widthMax, static_cast<std::uint8_t>(rows), ink->top, header.ppemY};
                measured.start = composer_start(font, tables, k, codes, {ink->top, header.widthMax});
            }
            return measured;
        };
    }
    return source;
}

// The strikes of the location table, up to the first whose bitmapSizeTable
// cannot be read.
FontStrikes sfnt_strikes(const FontImage& font, const SfntTables& tables, const SegmentTable& segments)
{
    FontStrikes strikes;
    std::shared_ptr<const CodeGlyphs> codes;
    strikes.failure = capture_failure([&] {
        const std::int32_t numSizes = read_num_sizes(font, tables.location_table);
        for (std::int32_t k = 0; k < numSizes; ++k) {
            const StrikeHeader header = read_strike_header(font, tables.location_table, k);
            if (!codes) codes = look_up_codes(font, segments);
            strikes.strikes.push_back(strike_source(font, tables, k, header, codes));
        }
    });
    return strikes;
}

// The bitmap tables of a font's directory, where it has them.
struct BitmapTables {
    std::optional<std::uint32_t> data;
    std::optional<std::uint32_t> location;
};

BitmapTables find_bitmap_tables(const TableList& tables)
{
    return {find_table(tables, "EBDT", "bdat", TableMatch::last), find_table(tables, "EBLC", "bloc", TableMatch::last)};
}

// One font's name, cmap and strikes, its directory already read.
void convert_tables(const FontImage& font, const TableList& tables, const BitmapTables& bitmaps,
                    const FontOut& out)
{
    PrefixBuffer prefix;
    reset_prefix(prefix);
    if (const auto name = find_table(tables, "name", nullptr, TableMatch::first))
        read_name_prefix(font, *name, prefix);

    if (!bitmaps.data || !bitmaps.location) fail("This font has no bitmap-data.");
    const auto cmap = find_table(tables, "cmap", nullptr, TableMatch::last);
    if (!cmap) fail("This font has no cmap-data.");

    const SegmentTable segments = open_unicode_cmap(font, *cmap);
    out.convert(sfnt_strikes(font, {*bitmaps.location, *bitmaps.data}, segments), prefix);
}

// Which bitmap table a member at an offset lacks, once its directory has been
// read: a collection may list one directory many times, and each would be
// read again for the same answer.
using MissingTables = std::unordered_map<std::uint32_t, const char*>;

// A member is converted as the font whose sfnt header stands at its offset;
// one without embedded bitmaps, or not TrueType at all, is only noted.
void convert_member(const FontImage& font, std::size_t member, std::uint32_t offset, MissingTables& missing_at,
                    const FontOut& out)
{
    const std::string number = std::to_string(member);
    const char* kind = sfnt_kind_line(read_u32(font, offset, "sfnt version"));
    if (!kind) {
        out.say("  Member " + number + ": not a TrueType font, passed over");
        return;
    }
    out.say(kind);
    const auto known = missing_at.find(offset);
    const char* missing = known != missing_at.end() ? known->second : nullptr;
    if (!missing) {
        const TableList tables = build_table_list(font, offset);
        const BitmapTables bitmaps = find_bitmap_tables(tables);
        if (!bitmaps.data)
            missing = "bitmap data";
        else if (!bitmaps.location)
            missing = "bitmap location";
        if (!missing) {
            convert_tables(font, tables, bitmaps, out);
            return;
        }
        missing_at.emplace(offset, missing);
    }
    out.say("  Member " + number + ": no " + missing + " table, passed over");
}

}  // namespace

void read_sfnt_fonts(const FontImage& font, const FontOut& out)
{
    const char* kind_line = nullptr;
    const FontKind kind = check_font_kind(font, kind_line);
    out.say(kind_line);
    if (kind == FontKind::single) {
        const TableList tables = build_table_list(font);
        convert_tables(font, tables, find_bitmap_tables(tables), out);
        return;
    }
    const std::vector<std::uint32_t> offsets = read_collection_offsets(font);
    MissingTables missing_at;
    for (std::size_t member = 0; member < offsets.size(); ++member)
        convert_member(font, member, offsets[member], missing_at, out);
}
