#include "outline/outline_strike.h"

#include <algorithm>
#include <optional>

#include "cell_layout.h"

namespace {

// The part of a drawn glyph that can land in a cell: its rows from the one
// top rows above the baseline, each already placed in the cell's columns.
struct KeptGlyph {
    std::uint8_t advance;
    std::uint8_t rows;
    int top;
    std::uint32_t first_row;  // into DrawnStrike::rows
};

// Every reached glyph as drawn at one size, and the line its cells are on.
struct DrawnStrike {
    std::shared_ptr<const ReachedGlyphs> reached;
    std::vector<KeptGlyph> glyphs;    // by place among the reached
    std::vector<std::uint16_t> rows;  // leftmost pixel in the top bit
    std::uint8_t widthMax;
    int ascent;
};

std::uint8_t clamp_advance(int advance)
{
    return static_cast<std::uint8_t>(std::clamp(advance, 0, 255));
}

// The 16 pixels of a drawn row from column first on, the first in the top bit.
std::uint16_t sixteen_from(const DrawnGlyph& g, const std::uint8_t* row, int first)
{
    std::uint32_t window = 0;
    const int row_bytes = (g.width + 7) / 8;
    for (int b = 0; b < 3; ++b) {
        const int at = first / 8 + b;
        window = window << 8 | (at < row_bytes ? row[at] : 0u);
    }
    window = window << (first % 8) >> 8;
    // Padding bits past the width are FreeType's zeros, but never trusted.
    const int past = g.width - first;
    if (past < 16) window &= ~0u << (16 - past);
    return static_cast<std::uint16_t>(window);
}

// Keeps glyph rows [row_first, row_end) of g, placed in the cell's columns.
KeptGlyph keep_rows(const DrawnGlyph& g, int row_first, int row_end, std::vector<std::uint16_t>& rows)
{
    KeptGlyph kept{clamp_advance(g.advance), 0, g.top - row_first, static_cast<std::uint32_t>(rows.size())};
    const int column_first = std::max(0, -g.left);
    if (row_first >= row_end || column_first >= g.width || g.left >= cell_columns) return kept;
    kept.rows = static_cast<std::uint8_t>(row_end - row_first);
    const int cell_column = g.left + column_first;
    for (int r = row_first; r < row_end; ++r) {
        const std::uint8_t* row = g.bits + std::ptrdiff_t(r) * g.pitch;
        rows.push_back(static_cast<std::uint16_t>(sixteen_from(g, row, column_first) >> cell_column));
    }
    return kept;
}

struct InkSpan {
    int top;
    int bottom;
};

// Draws every reached glyph; on a line no taller than the cell each keeps
// the rows that land in it, on a taller one each keeps its whole box while
// the boxes might still fit the cell, and the line is measured on them.
StrikeSource draw_strike(const OutlineSize& drawing, const std::shared_ptr<const ReachedGlyphs>& reached,
                         StrikeSource source)
{
    const int height = drawing.line.ascent - drawing.line.descent;
    const bool tall = height > cell_rows;
    auto drawn = std::make_shared<DrawnStrike>();
    drawn->reached = reached;
    drawn->glyphs.reserve(reached->glyphs.size());
    drawn->rows.reserve(reached->glyphs.size() * 12);
    drawn->ascent = drawing.line.ascent;
    int widest = 0;
    std::optional<InkSpan> ink;
    bool may_fit = true;
    {
        const OwnedFace face = open_outline_face(drawing.font, drawing.face_index);
        set_pixel_size(*face, drawing.size);
        for (const GlyphId glyph : reached->glyphs) {
            const DrawnGlyph g = draw_glyph(*face, glyph, drawing.size, drawing.hinting);
            widest = std::max(widest, g.advance);
            if (g.width > 0 && g.rows > 0) {
                const InkSpan box{g.top, g.top - g.rows};
                if (!ink) ink = box;
                ink->top = std::max(ink->top, box.top);
                ink->bottom = std::min(ink->bottom, box.bottom);
            }
            if (!tall) {
                // Glyph row r lands on cell row ascent - top + r.
                const int shift = drawing.line.ascent - g.top;
                drawn->glyphs.push_back(keep_rows(g, std::clamp(-shift, 0, g.rows),
                                                  std::clamp(cell_rows - shift, 0, g.rows), drawn->rows));
                continue;
            }
            if (!may_fit) continue;
            if (ink && ink->top - ink->bottom > cell_rows) {
                // Passed over whatever follows: only its measure is still wanted.
                may_fit = false;
                drawn->glyphs = {};
                drawn->rows = {};
                continue;
            }
            drawn->glyphs.push_back(keep_rows(g, 0, g.rows, drawn->rows));
        }
    }
    drawn->widthMax = clamp_advance(widest);
    source.measure = nullptr;
    source.line = {drawn->widthMax, static_cast<std::uint8_t>(std::clamp(height, 0, 255)), drawing.line.ascent, drawing.size};
    if (tall) {
        // A line made tall by glyphs no cell asks for: the cells may still
        // hold every glyph they do ask for.
        const int rows = ink ? ink->top - ink->bottom : 0;
        source.tall = TallStrike{source.line.cell_height, rows};
        if (!ink || rows > cell_rows) return source;
        source.line = {drawn->widthMax, static_cast<std::uint8_t>(rows), ink->top, drawing.size};
        drawn->ascent = ink->top;
    }
    std::shared_ptr<const DrawnStrike> shared = drawn;
    source.start = [shared] {
        return CellComposer([shared](std::span<Cell> out, int first, int& complete) {
            const DrawnStrike& s = *shared;
            const ReachedGlyphs& reached = *s.reached;
            const int end = first + static_cast<int>(out.size());
            for (int n = first; n < end; ++n) {
                if (static_cast<std::size_t>(n) >= reached.of_cell.size()) std::rethrow_exception(reached.codes->failure);
                const std::int32_t k = reached.of_cell[static_cast<std::size_t>(n)];
                Cell& cell = out[static_cast<std::size_t>(n - first)];
                if (k < 0) {
                    compose_blank_cell(cell, s.widthMax);
                } else {
                    const KeptGlyph& g = s.glyphs[static_cast<std::size_t>(k)];
                    cell = Cell{};
                    write_cell_header(cell, g.advance);
                    const int top = s.ascent - g.top;
                    for (int r = 0; r < g.rows; ++r) {
                        const int at = top + r;
                        if (at < 0 || at >= cell_rows) continue;
                        const std::uint16_t bits = s.rows[g.first_row + static_cast<std::uint32_t>(r)];
                        cell.bytes[cell_row_offset(at)] = static_cast<std::uint8_t>(bits);
                        cell.bytes[cell_row_offset(at) + 1] = static_cast<std::uint8_t>(bits >> 8);
                    }
                }
                complete = n + 1;
            }
        });
    };
    return source;
}

}  // namespace

std::shared_ptr<const ReachedGlyphs> reach_glyphs(std::shared_ptr<const CodeGlyphs> codes)
{
    auto reached = std::make_shared<ReachedGlyphs>();
    std::vector<std::int32_t> place(0x10000, -1);
    for (const GlyphId g : codes->glyphs)
        if (g >= 0 && g < 0x10000) place[static_cast<std::size_t>(g)] = 0;
    for (std::size_t g = 0; g < place.size(); ++g)
        if (place[g] == 0) {
            place[g] = static_cast<std::int32_t>(reached->glyphs.size());
            reached->glyphs.push_back(static_cast<GlyphId>(g));
        }
    reached->of_cell.reserve(codes->glyphs.size());
    for (const GlyphId g : codes->glyphs)
        reached->of_cell.push_back(g >= 0 && g < 0x10000 ? place[static_cast<std::size_t>(g)] : -1);
    reached->codes = std::move(codes);
    return reached;
}

StrikeSource outline_strike(const OutlineSize& drawing, std::shared_ptr<const ReachedGlyphs> reached)
{
    StrikeSource source;
    const int height = drawing.line.ascent - drawing.line.descent;
    // widthMax is known once the glyphs are drawn.
    source.line = {0, static_cast<std::uint8_t>(std::clamp(height, 0, 255)), drawing.line.ascent, drawing.size};
    source.measure = [drawing, reached, unmeasured = source] { return draw_strike(drawing, reached, unmeasured); };
    return source;
}
