#include "sfnt/sfnt_font.h"

#include <algorithm>
#include <memory>
#include <string>
#include <optional>
#include <unordered_map>

#include "cells/code_order.h"
#include "sfnt/cmap.h"
#include "sfnt/code_glyphs.h"
#include "sfnt/glyph_image.h"
#include "sfnt/name_prefix.h"
#include "sfnt/strike.h"
#include "sfnt/table_list.h"

namespace {

// The glyph of every code of both files, in file order, looked up once per
// font where the pipeline prepares the cells (the cmap is the same for every
// strike), and by the cell's composer where it does not. A range's lookups
// stop at the first that fails, leaving it and the rest of the range to the
// composers: a strike that reaches that code fails there, as its own lookup
// does.
constexpr GlyphId not_looked_up = -2;
static_assert(not_looked_up != no_glyph);

struct CellGlyphs {
    const FontImage& font;
    SegmentTable segments;
    std::vector<GlyphId> glyphs;  // per cell: its glyph, or not_looked_up
};

void look_up_cells(CellGlyphs& codes, int first, int end)
{
    (void)capture_failure([&] {
        for (int cell = first; cell < end; ++cell)
            codes.glyphs[static_cast<std::size_t>(cell)] = code_to_glyph(codes.font, codes.segments, code_of_cell(cell));
    });
}

GlyphId glyph_of_cell(const CellGlyphs& codes, int cell)
{
    const GlyphId g = codes.glyphs[static_cast<std::size_t>(cell)];
    return g != not_looked_up ? g : code_to_glyph(codes.font, codes.segments, code_of_cell(cell));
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

void locate_next(LocatedAhead& ahead, StrikeView& view, const CellGlyphs& codes)
{
    const int cell = ahead.located;
    if (cell >= ahead.failed_at) return;
    std::optional<GlyphImage>& image = ahead.images[cell % located_ahead];
    if (const std::exception_ptr failure =
            capture_failure([&] { locate_into(view, glyph_of_cell(codes, cell), image); })) {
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
void visit_located(StrikeView& view, const CellGlyphs& codes, int first, int end, Visit visit)
{
    LocatedAhead ahead{{}, first, end, nullptr};
    for (int i = 0; i < located_ahead; ++i) locate_next(ahead, view, codes);
    for (int cell = first; cell < end; ++cell) {
        if (cell == ahead.failed_at) std::rethrow_exception(ahead.failure);
        visit(cell, ahead.images[cell % located_ahead]);
        locate_next(ahead, view, codes);
    }
}

// Cells [first, first + out.size()) into out; ends at damage with complete
// counting the cells before it.
void compose_cells(StrikeView& view, const CellGlyphs& codes, const CellLine& line, std::span<Cell> out, int first,
                   int& complete)
{
    const int end = first + static_cast<int>(out.size());
    visit_located(view, codes, first, end, [&](int cell, const std::optional<GlyphImage>& image) {
        Cell& made = out[static_cast<std::size_t>(cell - first)];
        if (image)
            compose_glyph_cell(made, view, *image, line);
        else
            compose_blank_cell(made, line.widthMax);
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
                                   const CellGlyphs& codes)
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
                                             std::shared_ptr<const CellGlyphs> codes, const CellLine& line)
{
    return [&font, tables, k, codes, line]() -> CellComposer {
        auto composing = std::make_shared<ComposingStrike>();
        load_strike(font, tables.location_table, k, composing->strike, true);
        composing->view.emplace(StrikeView{font, composing->strike, tables.bitmap_data, {}});
        return [composing, codes, line](std::span<Cell> out, int first, int& complete) {
            compose_cells(*composing->view, *codes, line, out, first, complete);
        };
    };
}

StrikeSource strike_source(const FontImage& font, const SfntTables& tables, std::int32_t k, const StrikeHeader& header,
                           std::shared_ptr<const CellGlyphs> codes)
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
FontStrikes sfnt_strikes(const FontImage& font, const SfntTables& tables, SegmentTable segments)
{
    FontStrikes strikes;
    std::shared_ptr<CellGlyphs> codes;
    strikes.failure = capture_failure([&] {
        const std::int32_t numSizes = read_num_sizes(font, tables.location_table);
        for (std::int32_t k = 0; k < numSizes; ++k) {
            const StrikeHeader header = read_strike_header(font, tables.location_table, k);
            if (!codes) {
                codes = std::make_shared<CellGlyphs>(CellGlyphs{font, std::move(segments), {}});
                codes->glyphs.assign(strike_cells, not_looked_up);
                strikes.prepare = [codes](int first, int end) { look_up_cells(*codes, first, end); };
            }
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

// Whether the font at sfnt_pos has outlines the run could draw instead.
bool drawable(const FontImage& font, std::uint64_t sfnt_pos, const FontOut& out)
{
    return !out.outline_hint.empty() && sfnt_has_outlines(font, sfnt_pos);
}

// A font read from its bitmaps or passed over may still end the run with
// nothing written, whose line then names the outlines.
void note_outlines(const FontImage& font, std::uint64_t sfnt_pos, const FontOut& out)
{
    if (out.has_outlines && drawable(font, sfnt_pos, out)) out.has_outlines();
}

// One font's name, cmap and strikes, its directory already read.
void convert_tables(const FontImage& font, std::uint64_t sfnt_pos, const TableList& tables,
                    const BitmapTables& bitmaps, const FontOut& out)
{
    PrefixBuffer prefix;
    reset_prefix(prefix);
    if (const auto name = find_table(tables, "name", nullptr, TableMatch::first))
        read_name_prefix(font, *name, prefix);

    if (!bitmaps.data || !bitmaps.location)
        fail("This font has no bitmap-data.%s", drawable(font, sfnt_pos, out) ? out.outline_hint.c_str() : "");
    note_outlines(font, sfnt_pos, out);
    const auto cmap = find_table(tables, "cmap", nullptr, TableMatch::last);
    if (!cmap) fail("This font has no cmap-data.");

    out.convert(sfnt_strikes(font, {*bitmaps.location, *bitmaps.data}, open_unicode_cmap(font, *cmap)), prefix);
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
        note_outlines(font, offset, out);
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
            convert_tables(font, offset, tables, bitmaps, out);
            return;
        }
        missing_at.emplace(offset, missing);
    }
    note_outlines(font, offset, out);
    out.say("  Member " + number + ": no " + missing + " table, passed over");
}

}  // namespace

void read_sfnt_fonts(const FontImage& font, const FontOut& out)
{
    const char* kind_line = nullptr;
    const FontKind kind = check_font_kind(font, kind_line, out.outline_hint);
    out.say(kind_line);
    if (kind == FontKind::single) {
        const TableList tables = build_table_list(font);
        convert_tables(font, 0, tables, find_bitmap_tables(tables), out);
        return;
    }
    const std::vector<std::uint32_t> offsets = read_collection_offsets(font);
    MissingTables missing_at;
    for (std::size_t member = 0; member < offsets.size(); ++member)
        convert_member(font, member, offsets[member], missing_at, out);
}
