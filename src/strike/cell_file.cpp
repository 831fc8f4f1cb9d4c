#include "strike/cell_file.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "strike/cp932_table.h"
#include "strike/glyph_location.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

inline void prefetch(const std::uint8_t* p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// A code of the file order: single-byte codes (j1 = 0), then the J grid.
void code_of(int cell, int& j1, int& j2)
{
    if (cell < 0x60) {
        j1 = 0;
        j2 = 0x20 + cell;
    } else if (cell < a_file_cells) {
        j1 = 0;
        j2 = 0xA1 + (cell - 0x60);
    } else {
        j1 = 0x21 + (cell - a_file_cells) / 94;
        j2 = 0x21 + (cell - a_file_cells) % 94;
    }
}

// Hands the cells composed so far to the writer. Notified under the lock: a
// writer that sees done may destroy the progress as soon as it has the lock.
void publish(StrikeProgress* progress, int complete, bool done)
{
    if (!progress) return;
    std::lock_guard lock(progress->mutex);
    progress->published = complete;
    progress->done = done;
    progress->changed.notify_all();
}

// What progress has published once wanted are, or once it is done.
int wait_published(StrikeProgress& progress, int wanted, bool& done)
{
    std::unique_lock lock(progress.mutex);
    progress.changed.wait(lock, [&] { return progress.done || progress.published >= wanted; });
    done = progress.done;
    return progress.published;
}

// The glyph's cell, or a blank cell when there is no image.
void compose_located_cell(Cell& cell, const FontImage& font, const std::optional<GlyphImage>& image, Strike& strike)
{
    if (image)
        compose_glyph_cell(cell, font, *image, strike);
    else
        compose_blank_cell(cell, strike);
}

// Codes are looked up this many at a time, and published so to other threads.
constexpr int looked_up_run = 512;

// How many codes are looked up, once wanted are or the lookups have ended:
// made here on one thread, waited for when another thread makes them.
int codes_known(CodeGlyphs& codes, int wanted)
{
    bool done;
    if (codes.progress) return wait_published(*codes.progress, wanted, done);
    if (codes.known < wanted && !codes.ended)
        look_up_codes(codes, std::min(strike_cells, (wanted + looked_up_run - 1) / looked_up_run * looked_up_run));
    return codes.known;
}

// Images are located this many cells ahead of the cell being made, so that
// each is fetched from memory while the cells before it are composed.
constexpr int located_ahead = 8;
// A file goes out in as few writes as its cells are ready for, each ending
// on a 64 KiB boundary, and its last part as it closes: as through the
// 64 KiB stream buffer the cells were once written into one by one, so that
// a device that refuses bytes is met by the same call.
constexpr std::size_t write_block = std::size_t(1) << 16;
// Cells are handed to a writer on another thread once the A file's are all
// made, and then a block of the J file at a time.
constexpr int published_run = static_cast<int>(write_block / cell_size);
static_assert(sizeof(Cell) == cell_size, "a strike's cells are its files' bytes");
static_assert((second_part_first - a_file_cells) % published_run == 0, "the second part starts on a block");

int part_first(int p) { return p == 0 ? 0 : second_part_first; }
int part_end(const ComposedStrike& strike, int p) { return p + 1 < strike.parts ? second_part_first : strike_cells; }

// Where the glyph of each of the next cells lies, located ahead; a failed
// location is kept until its cell is reached, since the cells before it are
// still made.
struct LocatedAhead {
    std::optional<GlyphImage> images[located_ahead];
    int located = 0;      // cells located so far
    int codes_known = 0;  // codes whose glyph is known to have been looked up
    int failed_at;    // the first cell that cannot be made, or the end
    std::string failure;
};

void locate_next(LocatedAhead& ahead, const FontImage& font, Strike& strike, std::uint64_t bitmap_data,
                 CodeGlyphs& codes)
{
    const int cell = ahead.located;
    if (cell >= ahead.failed_at) return;
    if (cell >= ahead.codes_known) {
        ahead.codes_known = codes_known(codes, cell + 1);
        if (cell >= ahead.codes_known) {
            ahead.failed_at = cell;
            ahead.failure = *codes.failure;
            return;
        }
    }
    const GlyphId g = codes.glyphs[static_cast<std::size_t>(cell)];
    std::optional<GlyphImage>& image = ahead.images[cell % located_ahead];
    try {
        image = locate_in_strike(font, strike, bitmap_data, g);
    } catch (Failure& failure) {
        ahead.failed_at = cell;
        ahead.failure = std::move(failure.message);
        return;
    }
    if (image) {
        const std::uint64_t pos = image->bitmap_data + image->image_offset;
        if (pos < font.bytes.size()) prefetch(font.bytes.data() + pos);
    }
    ++ahead.located;
}

// Composes the part's cells; ends through fail at damage, with
// part.complete counting the cells before it.
void compose_cells(const FontImage& font, Strike& strike, std::uint64_t bitmap_data, CodeGlyphs& codes,
                   Cell* cells, int first, int end, ComposedPart& part, StrikeProgress* progress)
{
    LocatedAhead ahead;
    ahead.located = first;
    ahead.failed_at = end;
    for (int i = 0; i < located_ahead; ++i) locate_next(ahead, font, strike, bitmap_data, codes);
    for (int cell = first; cell < end; ++cell) {
        if (cell == ahead.failed_at) fail("%s", ahead.failure.c_str());
        compose_located_cell(cells[cell], font, ahead.images[cell % located_ahead], strike);
        part.complete = cell + 1;
        if (part.complete == a_file_cells || (part.complete - a_file_cells) % published_run == 0)
            publish(progress, part.complete, false);
        locate_next(ahead, font, strike, bitmap_data, codes);
    }
}

// The cells before wanted once they are complete, or all there will be: how
// many are complete from the first on, and whether composing has ended. A
// part is waited for only once the parts before it are whole.
int wait_for_cells(const ComposedStrike& strike, StrikeProgress* progress, int wanted, bool& done)
{
    for (int p = 0;; ++p) {
        const int end = part_end(strike, p);
        bool part_done = true;
        const int complete =
            progress ? wait_published(progress[p], std::min(wanted, end), part_done) : strike.part[p].complete;
        const bool last = p + 1 == strike.parts;
        if (complete < end || last || wanted <= end) {
            done = part_done && (complete < end || last);
            return complete;
        }
    }
}

// The failure of the part that stopped at cell complete.
const std::string& failure_at(const ComposedStrike& strike, int complete)
{
    return *strike.part[strike.parts > 1 && complete >= second_part_first ? 1 : 0].failure;
}

// Writes bytes [from, to) of the file at base.
bool write_span(std::FILE* file, const std::uint8_t* base, std::size_t from, std::size_t to)
{
    return from == to || std::fwrite(base + from, 1, to - from, file) == to - from;
}

// One file: its "Writing" line, then cells [first, end) as they are made,
// straight from the strike's cells: the stream has no buffer of its own.
void write_cell_file(CellFileKind kind, const ComposedStrike& strike, StrikeProgress* progress, int first,
                     int end, const PrefixBuffer& prefix)
{
    char name[256];
    build_cell_file_name(name, kind, strike.header, prefix);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name, "wb"));
    if (!file) fail("fopen");
    std::printf("Writing %s\n", name);
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    const auto* const base = reinterpret_cast<const std::uint8_t*>(strike.cells.get() + first);
    const std::size_t file_bytes = static_cast<std::size_t>(end - first) * cell_size;
    std::size_t sent = 0;  // whole blocks only, until the file closes
    for (int written = first; written < end;) {
        bool done;
        const int complete = std::min(wait_for_cells(strike, progress, std::min(written + published_run, end), done), end);
        const std::size_t ready = static_cast<std::size_t>(complete - first) * cell_size;
        const std::size_t whole = ready - ready % write_block;
        if (!write_span(file.get(), base, sent, whole)) fail("fwrite");
        sent = whole;
        written = complete;
        if (done && written < end) {
            // A file cut short by damage keeps every complete cell.
            write_span(file.get(), base, sent, ready);
            fail("%s", failure_at(strike, complete).c_str());
        }
    }
    const bool flushed = write_span(file.get(), base, sent, file_bytes);
    if (std::fclose(file.release()) != 0 || !flushed) fail("fclose");
}

}  // namespace

void look_up_codes(CodeGlyphs& codes, int wanted)
{
    int cell = codes.known;
    try {
        for (; cell < wanted; ++cell) {
            int j1, j2;
            code_of(cell, j1, j2);
            codes.glyphs[static_cast<std::size_t>(cell)] = code_to_glyph(*codes.font, *codes.segments, j1, j2);
            if ((cell + 1) % looked_up_run == 0 && cell + 1 < wanted) publish(codes.progress, cell + 1, false);
        }
    } catch (Failure& failure) {
        // Moved, not copied: nothing here may throw, or the workers would
        // wait on codes that never end.
        codes.failure = std::move(failure.message);
        codes.ended = true;
    } catch (const std::bad_alloc&) {
        // Short enough to need no allocation of its own.
        codes.failure = "malloc";
        codes.ended = true;
    }
    if (cell == strike_cells) codes.ended = true;
    // The glyphs and the failure are stored before they are published,
    // under the same lock.
    codes.known = cell;
    publish(codes.progress, cell, codes.ended);
}

bool compose_strike(const FontImage& font, std::uint64_t location_table, std::uint64_t bitmap_data,
                    CodeGlyphs& codes, std::int32_t k, Strike& strike, ComposedStrike& out, int p,
                    StrikeProgress* progress)
{
    ComposedPart& part = out.part[p];
    const int first = part_first(p);
    // A later part that cannot load the strike adds no cells: the first part
    // fails the same way.
    part.complete = p == 0 ? -1 : first;
    part.failure.reset();
    try {
        load_strike(font, location_table, k, strike);
        if (p == 0) out.header = strike.header;
        if (!out.cells) out.cells.reset(new Cell[strike_cells]);
        part.complete = first;
        compose_cells(font, strike, bitmap_data, codes, out.cells.get(), first, part_end(out, p), part, progress);
    } catch (Failure& failure) {
        // Moved, not copied: nothing may escape a worker.
        part.failure = std::move(failure.message);
    } catch (const std::bad_alloc&) {
        part.failure = "malloc";
    }
    // Once done is published, the part belongs to the writer.
    const bool failed = part.failure.has_value();
    publish(progress, part.complete, true);
    return !failed;
}

void write_composed_strike(const ComposedStrike& strike, const PrefixBuffer& prefix, StrikeProgress* progress)
{
    // The A file is opened once its cells are made, or composing has
    // stopped: before the first cell, the strike has no files.
    bool done;
    if (wait_for_cells(strike, progress, 0, done) < 0 && done) fail("%s", strike.part[0].failure->c_str());
    write_cell_file(CellFileKind::a, strike, progress, 0, a_file_cells, prefix);
    write_cell_file(CellFileKind::j, strike, progress, a_file_cells, strike_cells, prefix);
}

void build_cell_file_name(char (&name)[256], CellFileKind kind, const StrikeHeader& strike,
                          const PrefixBuffer& prefix)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%02dx%2d%s", strike.widthMax, strike.cell_height,
                  kind == CellFileKind::a ? "A.bin" : "J.bin");
    const char* text = is_no_name_mark(prefix) ? "sbit" : prefix.text;
    const int room = static_cast<int>(sizeof name - 1 - std::strlen(suffix));
    std::snprintf(name, sizeof name, "%.*s%s", room, text, suffix);
}

GlyphId code_to_glyph(const FontImage& font, const SegmentTable& segments, int j1, int j2)
{
    int unit;
    if (j1 == 0) {
        unit = cp932_single_to_utf16(static_cast<std::uint8_t>(j2));
    } else {
        const ShiftJis sj = jis_to_shift_jis(j1, j2);
        unit = cp932_double_to_utf16(sj.lead, sj.trail);
    }
    if (unit < 0) return no_glyph;
    return lookup_glyph(font, segments, static_cast<std::uint16_t>(unit));
}

ShiftJis jis_to_shift_jis(int j1, int j2)
{
    const int r = j1 - 0x21;
    const int lead = (r >> 1) <= 30 ? (r >> 1) + 0x81 : (r >> 1) + 0xC1;
    int trail;
    if (r & 1) {
        trail = j2 + 0x7E;
    } else {
        trail = j2 + 0x1F;
        if (trail >= 0x7F) ++trail;
    }
    return {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)};
}

void compose_code_cell(Cell& cell, const FontImage& font, Strike& strike, std::uint64_t bitmap_data, GlyphId g)
{
    compose_located_cell(cell, font, locate_in_strike(font, strike, bitmap_data, g), strike);
}
