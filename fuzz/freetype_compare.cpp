/*
 * Converts an input with the converter and draws the same font with FreeType, then sorts the
 * differing cells into the numbered rows of known differences and reports as findings those no row
 * explains. compare_with_freetype sets the file-wide tally and sink for the length of one call;
 * compare_input then runs the converter, opens FreeType's faces and pairs the two by face index.
 * The sfnt and X11 comparisons walk a strike's cells in code order, and only a differing or failed
 * cell is put to the row rules. For sfnt fonts those rules come from a bounds-checked reader kept
 * here, for BDF from the font's text. check_slots uses the same sfnt reader alone, without
 * converter or FreeType.
 */
#include "freetype_compare.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include "cell_codes.h"
#include "driver/read_fonts.h"
#include "eblc_strikes.h"
#include "fail.h"
#include "freetype_cell.h"
#include "unicode_cmap.h"
#include "x11_oracle.h"

// print_counts prints entry r beside the count rows[r], and counts_text names that count r + 1, so
// the order here, the numbers in the names and the Row values must move together.
const RowText freetype_rows[row_count] = {
    {"1 data shorter than the metrics need",
     "The next offset (index formats 1, 3, 4) or imageSize (2, 5) gives fewer bytes than the glyph's rows "
     "use. FreeType refuses the glyph; the converter follows the format, whose rows are as many as the "
     "metrics say: a glyph's bytes are those its rows consume, bounded by the file, not by the index's "
     "sizes (and may be the next glyph's). Test: ShortSlotIsDrawnFromTheRowsTheMetricsGive."},
    {"2 slot past the end of EBDT",
     "The glyph's slot runs past the end of the EBDT table while its image lies inside the file. FreeType "
     "refuses it; the converter draws the rows, bounded by the file, as in row 1. "
     "Test: SlotPastTheEndOfEbdtIsDrawn."},
    {"3 composite with a component unresolved or outside the box",
     "A component in no index subtable, or whose bitmap falls outside the composite's box. FreeType refuses "
     "the whole glyph; the converter draws the components that resolve, clipped by the cell, since the "
     "format places each component at its offset and says nothing of failing the rest. "
     "Test: CompositeDrawsTheComponentsThatResolve."},
    {"4 bitDepth other than 1, 2, 4 or 8",
     "FreeType refuses the strike's glyphs; the converter reads 1 bit a pixel, the format's base depth. "
     "Test: OddBitDepthIsReadAsOneBit."},
    {"5 image format 2 or 7 whose data is as long as the byte-aligned rows",
     "FreeType then decodes it byte-aligned, a heuristic for one broken font; the converter decodes it "
     "bit-aligned, as the format declares: the converter is right. "
     "Test: BitAlignedImageOfByteAlignedLengthIsReadBitAligned."},
    {"6 numberOfIndexSubTables past the end of EBLC",
     "FreeType rejects the strike; the converter uses the entries it reaches within the file. "
     "Test: SubtableArrayPastEblcKeepsTheEntriesInTheFile."},
    {"7 glyph in no index subtable",
     "The converter writes the blank cell (widthMax, no ink); FreeType, for a font without outlines, "
     "makes an empty glyph with the advance from hmtx. Both draw nothing; the format gives the glyph no "
     "bitmap, so no advance of its own either. Test: UnlistedGlyphIsBlank."},
    {"8 FreeType reads other bitmap tables",
     "Two copies of EBLC or EBDT (the converter reads the last, FreeType the first), a CBLC or CBDT "
     "table FreeType prefers, or a table record FreeType drops as running past the file. "
     "Test: TwoCopiesOfEblcReadTheLast."},
    {"9 JIS twins and the other Unicode forms",
     "Cells that take a JIS X 0208 twin's glyph or the other Unicode form's, which FreeType has no notion "
     "of: the oracle applies the converter's rule on FreeType's charmap, so these agree; counted, not "
     "a difference. Test: OtherUnicodeFormsAgreeAndAreCounted."},
    {"10 FreeType reads what the converter refuses",
     "Strikes FreeType selects whose cells the converter does not make, the run ending at damage: a "
     "refusal, not a difference of cells; counted by strike. Test: ARefusedStrikeIsCountedNotCompared."},
    {"11 glyph at or past maxp's numGlyphs",
     "FreeType loads no glyph at or past numGlyphs; the embedded bitmaps need no maxp and the converter "
     "reads the glyph the cmap and the index give. Test: GlyphPastNumGlyphsIsDrawn."},
    {"12 index subtable past the end of EBLC",
     "The glyph's index subtable (its header, offsets or arrays) runs past the end of EBLC within the "
     "file. FreeType finds no bitmap; the converter reads the index on, bounded by the file, as in rows 1 "
     "and 6. Test: IndexSubtablePastEblcIsRead."},
    {"13 component at a column not a multiple of 8",
     "FreeType's bit-aligned blit of a composite's component (image formats 2, 5, 7) at a column offset "
     "not a multiple of 8 drops or moves bits; the converter draws each component at its offset as the "
     "format says. Test: ComponentAtAnOddColumnIsDrawnWhole."},
    {"14 index format 4 listing a glyph twice, the first without bytes",
     "FreeType takes the glyph's first listing and finds no image in it; the converter takes the first "
     "listing whose span holds bytes, since a listing without any locates no image. "
     "Test: SecondListingWithBytesIsTaken."},
    {"15 BDF glyph whose text is damaged",
     "The code is given to more than one glyph, or its glyph's lines are not STARTCHAR, ENCODING, the "
     "metrics, BITMAP, one row of the box's width in hex digits per row of its height and ENDCHAR, each "
     "ending in a newline. BDF gives no reading of such text: FreeType's parser recovers in its own ways "
     "(a lone last hex digit in the low half of its byte, the later of two glyphs of a code, a glyph "
     "without STARTCHAR), the converter by its own rules. Test: DamagedBdfGlyphsAreNotCompared."},
    {"16 image of no bytes where the metrics need none",
     "Index format 2 or 5 with imageSize 0 for glyphs of 0 x 0 pixels, as fonttosfnt writes spaces. FreeType "
     "refuses a slot of no bytes; the converter gives the cell the advance of the index's metrics, since "
     "the image is complete. Test: EmptyImageKeepsItsAdvance."},
    {"17 BDF line from damaged text",
     "The strike's line (its height, ascent or widthMax, or whether it is tall) differs, in a BDF font "
     "whose text is not one header of distinct properties, as many as STARTPROPERTIES counts, and glyphs "
     "of well-formed blocks: a property given twice, ENDPROPERTIES missing, a glyph's lines run together. "
     "BDF gives no reading of such text: FreeType keeps the first FONT_ASCENT of two, the converter the "
     "last, and each measures glyphs by its own recovery (row 15); counted by strike. "
     "Test: DamagedBdfHeaderIsCountedNotAFinding."},
};

namespace {


// Set, like the sink below, only while compare_with_freetype runs and null otherwise. The helpers
// count through it without a check, so they must not be called from elsewhere, nor on two threads
// at once.
Counts* tally = nullptr;
const FindingSink* report_finding = nullptr;

[[noreturn]] void give_up(const char* what)
{
    std::perror(what);
    std::abort();
}

// ---------------------------------------------------------------------------
// The converter's side: every strike's cells, composed in memory.
struct ConvertedStrike {
    std::int32_t index;  // in its font's location table (or 0 for X11)
    StrikeLine line;
    bool tall = false;
    // Empty for a strike that was refused before composing or is too high for a cell; otherwise
    // strike_cells long, of which only the first complete entries hold finished cells.
    std::vector<Cell> cells;
    int complete = 0;  // cells made before damage ended the strike
};

// A strike's place in strikes is its index in the font, since failed strikes are kept too.
struct ConvertedFont {
    int member;  // FreeType's face index
    std::vector<ConvertedStrike> strikes;
};

// The kind is the first line the reader reports; the fonts are those delivered before any failure
// ended the reading.
struct Converted {
    std::string kind;
    std::vector<ConvertedFont> fonts;
};

// Damage is caught at two levels. A Failure inside one strike ends that strike and keeps the cells
// it had finished; a Failure outside the strikes ends the reading and keeps the fonts already
// delivered. Either way the caller gets what was made, not an exception.
Converted convert_input(const std::uint8_t* data, std::size_t size)
{
    Converted out;
    // Counts delivered fonts and also the "  Member " lines, so a member the reader reports by a
    // line still uses up an index and the fonts after it keep FreeType's face number.
    int member = 0;
    const FontImage font{{data, size}, nullptr, std::nullopt};
    try {
        read_fonts(font, {[&](const std::string& line) {
                              if (out.kind.empty()) out.kind = line;
                              else if (line.rfind("  Member ", 0) == 0) ++member;
                          },
                          [&](const FontStrikes& strikes, const PrefixBuffer&) {
                              ConvertedFont f{member++, {}};
                              for (std::size_t k = 0; k < strikes.strikes.size(); ++k) {
                                  // The line is filled in before anything can throw, so a strike
                                  // whose measuring fails is still recorded with a line and with
                                  // no complete cells.
                                  ConvertedStrike s{std::int32_t(k), strikes.strikes[k].line, false, {}, 0};
                                  try {
                                      StrikeSource source = strikes.strikes[k];
                                      // Measuring yields a new source that takes the place of the
                                      // first, so it has to come before the line and the tall flag
                                      // are read.
                                      if (source.measure) source = source.measure();
                                      s.line = source.line;
                                      s.tall = source.tall.has_value();
                                      // Such a strike is kept without cells: dropping it would
                                      // shift the strikes after it, and its line is still checked
                                      // against FreeType's for X11 fonts.
                                      if (source.failure || s.line.cell_height > cell_rows) {
                                          f.strikes.push_back(std::move(s));
                                          continue;
                                      }
                                      s.cells.resize(strike_cells);
                                      const CellComposer composer = source.start();
                                      // The composer counts finished cells into s.complete as it
                                      // goes, so the count outlives a Failure thrown halfway and
                                      // tells how far the cells may be compared.
                                      composer(std::span<Cell>(s.cells), 0, s.complete);
                                  } catch (const Failure&) {
                                  }
                                  f.strikes.push_back(std::move(s));
                              }
                              out.fonts.push_back(std::move(f));
                          }});
    } catch (const Failure&) {
    }
    return out;
}

// ---------------------------------------------------------------------------
// An sfnt reader of the oracle's own, for the table's rules only: where the
// index puts a glyph, and what FreeType's reading makes of it.
using Bytes = std::vector<std::uint8_t>;

// Big-endian reads bounded by the file, not by a table: a value past a table's end but inside the
// file is still returned, which the rows about data past EBLC or EBDT depend on. A read past the
// file gives nothing.
struct Reader {
    const Bytes& b;
    // Compared by subtraction, since pos + n could wrap for a huge pos. In a file of 100 bytes,
    // has(98, 4) passes the first test and fails the second, as 4 is more than the 2 bytes left.
    bool has(std::uint64_t pos, std::uint64_t n) const { return pos <= b.size() && n <= b.size() - pos; }
    std::optional<std::uint32_t> u8(std::uint64_t p) const { return has(p, 1) ? std::optional<std::uint32_t>(b[p]) : std::nullopt; }
    std::optional<std::uint32_t> u16(std::uint64_t p) const
    {
        if (!has(p, 2)) return std::nullopt;
        return std::uint32_t(b[p] << 8 | b[p + 1]);
    }
    std::optional<std::uint32_t> u32(std::uint64_t p) const
    {
        if (!has(p, 4)) return std::nullopt;
        return std::uint32_t(b[p]) << 24 | std::uint32_t(b[p + 1]) << 16 | std::uint32_t(b[p + 2]) << 8 | b[p + 3];
    }
};

// The offset counts from the start of the file, for a member of a collection too, so it is used
// without adding the member's own offset.
struct TableRecord {
    std::uint64_t offset = 0, length = 0;
};

struct SfntTables {
    std::optional<TableRecord> eblc, ebdt;            // the converter's: the last EBLC or bloc, EBDT or bdat
    std::optional<TableRecord> ft_eblc, ft_ebdt;      // FreeType's choice
};

// Reads four bytes unchecked: the caller must have found the record inside the file first.
bool tag_is(const Bytes& b, std::uint64_t pos, const char* tag) { return std::memcmp(&b[pos], tag, 4) == 0; }

// Reads one directory in two ways at once: the converter's choice is the last record of a kind
// wherever it points, FreeType's the first usable record of the preferred tag. Where the two
// differ, sfnt_row gives the difference to row 8.
SfntTables read_directory(const Reader& r, std::uint64_t sfnt)
{
    SfntTables t;
    const auto numTables = r.u16(sfnt + 4);
    if (!numTables) return t;
    // FreeType drops records outside the file and takes the first of a tag
    // with a length; CBLC before EBLC before bloc.
    std::optional<TableRecord> first[6];
    const char* ft_tags[6] = {"CBLC", "EBLC", "bloc", "CBDT", "EBDT", "bdat"};
    for (std::uint32_t i = 0; i < *numTables; ++i) {
        // Records of 16 bytes follow a header of 12: tag, checksum, offset, length. Record 2 of a
        // directory at 0 begins at 44, its offset field at 52 and its length at 56.
        const std::uint64_t rec = sfnt + 12 + 16 * std::uint64_t(i);
        // A numTables larger than the file can hold ends at the last whole record; those before it
        // still count. The check also covers the unchecked reads and tag comparisons below.
        if (!r.has(rec, 16)) break;
        const TableRecord tr{*r.u32(rec + 8), *r.u32(rec + 12)};
        // The two tags share one place, so a later bloc replaces an earlier EBLC and the other way
        // round. The record's range is not tested here.
        if (tag_is(r.b, rec, "EBLC") || tag_is(r.b, rec, "bloc")) t.eblc = tr;
        if (tag_is(r.b, rec, "EBDT") || tag_is(r.b, rec, "bdat")) t.ebdt = tr;
        const bool inside = tr.offset <= r.b.size() && tr.length <= r.b.size() - tr.offset;
        for (int k = 0; k < 6; ++k)
            if (tag_is(r.b, rec, ft_tags[k]) && inside && tr.length != 0 && !first[k]) first[k] = tr;
    }
    // The tag decides before the position in the directory: a CBLC is taken even when an EBLC
    // stands ahead of it.
    t.ft_eblc = first[0] ? first[0] : first[1] ? first[1] : first[2];
    t.ft_ebdt = first[3] ? first[3] : first[4] ? first[4] : first[5];
    return t;
}

// Where the index puts one glyph of a strike, as the format reads it.
struct Location {
    bool listed = false;           // some subtable covers the glyph and locates an image
    bool index_past_eblc = false;  // the index data read lies past the end of EBLC
    bool first_listing_empty = false;  // format 4: FreeType's first listing has no positive span
    int image_format = 0;
    std::uint64_t start = 0;       // the image's offset in EBDT
    std::int64_t slot = 0;         // its length by the index; may be 0 or less
    bool metrics_in_index = false;
    int width = 0, height = 0;     // from the index, for formats 2 and 5
    bool image_follows = false;    // the subtable's next image starts where the slot ends
};

// One strike's entry in the location table, cut down to what finding a glyph needs.
struct StrikeIndex {
    std::uint64_t array = 0;  // absolute
    std::uint32_t count = 0;
    int bit_depth = 1;
    bool array_past_eblc = false;
};

// Strike records are 48 bytes each after a header of 8. For k = 1 the record begins 56 bytes into
// EBLC, its subtable count is at 64 and its bit depth at 102. Gives nothing when one of these
// fields lies past the end of the file.
std::optional<StrikeIndex> strike_index(const Reader& r, const TableRecord& eblc, std::int32_t k)
{
    const std::uint64_t size = eblc.offset + 8 + 48 * std::uint64_t(k);
    const auto array = r.u32(size), count = r.u32(size + 8), depth = r.u8(size + 46);
    if (!array || !count || !depth) return std::nullopt;
    StrikeIndex s{eblc.offset + *array, *count, int(*depth), false};
    // The offset is tested first, so the subtraction cannot wrap. With a table of 100 bytes and
    // the array at 56, 44 bytes are left, room for 5 entries of 8; a count of 6 sets the flag.
    s.array_past_eblc = *array > eblc.length || *count > (eblc.length - *array) / 8;
    return s;
}

// Walks the subtable array in order, and the first entry whose range covers g decides, even when
// it locates no image: later entries are not tried. An early return leaves listed false, but
// index_past_eblc may already be set, and glyph_row looks at that first.
Location locate(const Reader& r, const TableRecord& eblc, const StrikeIndex& s, unsigned g)
{
    Location l;
    const std::uint64_t eblc_end = eblc.offset + eblc.length;
    // Holds two limits at once: passing the end of EBLC is only noted, since the converter reads
    // on, while passing the end of the file returns true and ends the search.
    const auto past = [&](std::uint64_t pos, std::uint64_t n) {
        if (pos + n > eblc_end) l.index_past_eblc = true;
        return !r.has(pos, n);
    };
    for (std::uint32_t i = 0; i < s.count; ++i) {
        const std::uint64_t e = s.array + 8 * std::uint64_t(i);
        if (!r.has(e, 8)) return l;
        const unsigned first = *r.u16(e), last = *r.u16(e + 2);
        if (g < first || g > last) continue;
        // Noted only for the entry that covers the glyph; entries passed over on the way do not
        // set the flag.
        if (e + 8 > eblc_end) l.index_past_eblc = true;
        // A subtable's offset counts from the start of the strike's array, not from the start of
        // EBLC.
        const std::uint64_t sub = s.array + *r.u32(e + 4);
        // The header's 8 bytes are the index format, the image format and the offset in EBDT that
        // the images' own offsets are added to.
        if (past(sub, 8)) return l;
        const unsigned indexFormat = *r.u16(sub);
        l.image_format = int(*r.u16(sub + 2));
        const std::uint64_t base = *r.u32(sub + 4);
        const unsigned at = g - first;
        switch (indexFormat) {
        case 1:
        case 3: {
            const unsigned w = indexFormat == 1 ? 4 : 2;
            const std::uint64_t p = sub + 8 + std::uint64_t(w) * at;
            // A glyph needs its own offset and the one after it, which ends its image. In format 3
            // the second glyph of a range has its pair at bytes 10 to 13 of the subtable.
            if (past(p, 2 * w)) return l;
            const std::uint32_t here = w == 4 ? *r.u32(p) : *r.u16(p), next = w == 4 ? *r.u32(p + 4) : *r.u16(p + 2);
            // In format 1 only equal offsets mean no image. A next offset below this one still
            // counts as listed and gives a negative slot, which glyph_row takes as short data; in
            // format 3 it leaves the glyph unlisted.
            if (indexFormat == 1 ? next == here : next <= here) return l;
            l.start = base + here;
            l.slot = std::int64_t(next) - std::int64_t(here);
            // Looks one offset further to see whether the next glyph of the range has bytes. This
            // only feeds the count of cells drawn from a neighbour's image, so an offset out of
            // reach is no error and does not set the EBLC flag.
            if (at + 1 <= last - first && r.has(p + 2 * w, w)) {
                const std::uint32_t after = w == 4 ? *r.u32(p + 8) : *r.u16(p + 4);
                l.image_follows = after > next;
            }
            break;
        }
        case 2:
        case 5: {
            // Twelve bytes: the one image size shared by the subtable's glyphs, then eight bytes
            // of metrics that begin with height and width.
            if (past(sub + 8, 12)) return l;
            const std::uint32_t imageSize = *r.u32(sub + 8);
            l.metrics_in_index = true;
            l.height = int(*r.u8(sub + 12));
            l.width = int(*r.u8(sub + 13));
            std::uint64_t position = at;
            // Format 2 has an image for each glyph of the range in order, so the place in the
            // range is the place in the data. Format 5 replaces both values below.
            l.image_follows = indexFormat == 2 && at < last - first;
            if (indexFormat == 5) {
                if (past(sub + 20, 4)) return l;
                const std::uint32_t n = *r.u32(sub + 20);
                // FreeType wants the whole array inside EBLC.
                if (sub + 24 + 2 * std::uint64_t(n) > eblc_end) l.index_past_eblc = true;
                std::optional<std::uint64_t> found;
                // Format 5 lists the glyphs that have images, and the place in that list, not in
                // the range, locates the image. A glyph inside the range but missing from the list
                // stays unlisted. The count n is not trusted: the loop stops at the end of the
                // file.
                for (std::uint32_t m = 0; m < n && !found; ++m) {
                    if (past(sub + 24 + 2 * std::uint64_t(m), 2)) return l;
                    if (*r.u16(sub + 24 + 2 * std::uint64_t(m)) == g) found = m;
                }
                if (!found) return l;
                position = *found;
                l.image_follows = position + 1 < n;
            }
            // With an imageSize of 20, the third image begins at base + 40.
            l.start = base + std::uint64_t(imageSize) * position;
            l.slot = imageSize;
            break;
        }
        case 4: {
            if (past(sub + 8, 4)) return l;
            const std::uint32_t n = *r.u32(sub + 8);
            // The array holds n + 1 pairs of glyph and offset, 4 bytes each; the extra pair only
            // ends the last image. With n = 3 the pairs take 16 bytes, from 12 to 28 of the
            // subtable.
            if (sub + 12 + 4 * (std::uint64_t(n) + 1) > eblc_end) l.index_past_eblc = true;
            bool first_listing = true;
            for (std::uint32_t m = 0; m < n; ++m) {
                const std::uint64_t p = sub + 12 + 4 * std::uint64_t(m);
                // Eight bytes, this pair and the next, because the image ends at the next pair's
                // offset. That also holds for the last glyph, whose next pair is the closing one.
                if (past(p, 8)) return l;
                if (*r.u16(p) != g) continue;
                const std::uint32_t here = *r.u16(p + 2), next = *r.u16(p + 6);
                // A listing without bytes is passed over and the search goes on. It is remembered
                // only when it is the glyph's first, the one FreeType stops at; glyph_row uses the
                // flag only if a later listing does hold bytes.
                if (next <= here) {
                    if (first_listing) l.first_listing_empty = true;
                    first_listing = false;
                    continue;
                }
                l.start = base + here;
                l.slot = std::int64_t(next) - std::int64_t(here);
                l.listed = true;
                l.image_follows = m + 1 < n && r.has(p + 8, 4) && *r.u16(p + 10) > next;
                return l;
            }
            return l;
        }
        // An index format not read here leaves the glyph unlisted, though its image format is
        // already filled in and appears in the trace.
        default: return l;
        }
        // Reached from formats 1, 2, 3 and 5 by their break; format 4 sets the flag itself.
        l.listed = true;
        return l;
    }
    return l;
}

// The bytes an image's rows need by its own metrics, and its metrics.
struct ImageNeed {
    // Stays false when the image format is not one of those read here or the metrics lie past the
    // end of the file; no size can then be judged.
    bool known = false;
    std::uint64_t bytes = 0;  // header and rows
    int width = 0, height = 0, bearingX = 0, bearingY = 0;
    // 5 for small metrics, 8 for big ones, and 0 for format 5, whose metrics are in the index.
    std::uint64_t header = 0;
    bool composite = false;
};

// Works out from the glyph's own metrics how long its image must be, whatever the index says, so
// that comparing the result with the slot shows a slot too short. Formats 2 and 7 use the metrics
// in the image even when the index carries some as well.
ImageNeed image_need(const Reader& r, const TableRecord& ebdt, const Location& l, int depth)
{
    ImageNeed n;
    const std::uint64_t pos = ebdt.offset + l.start;
    int f = l.image_format;
    const bool small = f == 1 || f == 2 || f == 8;
    const bool big = f == 6 || f == 7 || f == 9;
    if (small || big) {
        if (!r.has(pos, small ? 5 : 8)) return n;
        n.height = r.b[pos];
        n.width = r.b[pos + 1];
        // Bearings are signed bytes: 0xFE is -2. Height and width above are unsigned.
        n.bearingX = std::int8_t(r.b[pos + 2]);
        n.bearingY = std::int8_t(r.b[pos + 3]);
        n.header = small ? 5 : 8;
    } else if (f == 5 && l.metrics_in_index) {
        n.height = l.height;
        n.width = l.width;
    } else {
        return n;
    }
    n.known = true;
    // A depth other than 1, 2, 4 or 8 counts as one bit a pixel, as the converter reads it.
    const std::uint64_t bits = std::uint64_t(n.width) * std::uint64_t(depth == 1 || depth == 2 || depth == 4 || depth == 8 ? depth : 1);
    if (f == 8 || f == 9) {
        n.composite = true;
        // Format 8 has a pad byte after its 5 bytes of metrics, so its component count stands at
        // 6; in format 9 it follows the 8 bytes directly. A format 8 glyph of two components needs
        // 6 + 2 + 8 = 16 bytes. With the count itself out of reach, only its own two bytes are
        // added.
        const std::uint64_t count_pos = pos + (f == 8 ? 6 : 8);
        const auto count = r.u16(count_pos);
        n.bytes = (f == 8 ? 6 : 8) + 2 + (count ? 4 * std::uint64_t(*count) : 0);
        return n;
    }
    // Formats 1 and 6 pad each row to a whole byte, the others only the end of the image. A glyph
    // 12 wide and 10 high at one bit a pixel needs 5 + 10 * 2 = 25 bytes in format 1 and 5 + 120 /
    // 8 = 20 in format 2.
    if (f == 1 || f == 6)
        n.bytes = n.header + std::uint64_t(n.height) * ((bits + 7) / 8);
    else
        n.bytes = n.header + (bits * std::uint64_t(n.height) + 7) / 8;
    return n;
}

struct SfntContext {
    const Reader& r;
    SfntTables tables;
    // Replaced for each strike by compare_sfnt_font; the tables and the face stay the same for the
    // whole font.
    StrikeIndex strike;
    FT_Face face;
};

// The first row whose rule holds for glyph g (and, for a composite, its
// components), or nothing.
// What the rules saw of the glyphs of the last difference, for a finding.
std::string rule_trace;

// The order of the tests is part of the result: a glyph that meets several rules is counted under
// the first, so moving a test changes the row counts. A component calls this again with its place
// in the outermost box, and a composite takes the lowest row its components give. Nothing means
// that no rule explains the difference.
std::optional<Row> glyph_row(const SfntContext& c, unsigned g, int depth_left, bool is_component,
                             int x_in_box, int y_in_box, int box_w, int box_h, bool* from_beyond)
{
    const Location l = locate(c.r, *c.tables.eblc, c.strike, g);
    // Appended, not assigned, so that the trace of a composite shows its components in the order
    // they were looked at.
    rule_trace += "  glyph " + std::to_string(g) + ": " + (l.listed ? "listed" : "not listed") +
                  (l.index_past_eblc ? ", index past EBLC" : "") + ", image format " + std::to_string(l.image_format) +
                  " at " + std::to_string(l.start) + ", slot " + std::to_string(l.slot) + " of EBDT's " +
                  std::to_string(c.tables.ebdt->length) + " bytes";
    if (is_component) rule_trace += ", at (" + std::to_string(x_in_box) + ", " + std::to_string(y_in_box) + ") in the box";
    rule_trace += "\n";
    if (l.index_past_eblc) return row_index_past_eblc;
    // The same gap means two things: a glyph by itself comes out blank, while a missing component
    // makes FreeType refuse the whole composite.
    if (!l.listed) return is_component ? std::optional<Row>(row_composite_refused) : std::optional<Row>(row_unlisted_glyph);
    if (l.first_listing_empty) return row_first_listing_empty;
    const ImageNeed n = image_need(c.r, *c.tables.ebdt, l, c.strike.bit_depth);
    if (!n.known) return std::nullopt;
    rule_trace += "    " + std::to_string(n.width) + " x " + std::to_string(n.height) + ", needs " +
                  std::to_string(n.bytes) + " bytes\n";
    const std::uint64_t ebdt_len = c.tables.ebdt->length;
    // Only image format 5 can need no bytes, since the other formats carry at least 5 bytes of
    // header.
    if (l.slot == 0 && n.bytes == 0) return row_empty_image;
                    // The sign is tested first, because a negative slot cast to unsigned would
                    // look very long. A format 1 glyph that needs 25 bytes in a slot of 20 ends
                    // here.
                    if (l.slot < 0 || std::uint64_t(l.slot) < n.bytes) {
        // The rows read on into the image after the slot, another glyph's.
        if (from_beyond && l.image_follows && l.slot > 0) *from_beyond = true;
        return row_short_data;
    }
    if (l.start + std::uint64_t(l.slot) > ebdt_len) return row_slot_past_ebdt;
    if (is_component && (x_in_box < 0 || y_in_box < 0 || x_in_box + n.width > box_w || y_in_box + n.height > box_h))
        return row_composite_refused;
    // Bit-aligned and byte-aligned data can be told apart only where the rows do not fill their
    // bytes. At 12 x 10 the lengths are 15 and 20, so a format 2 slot of 25, less its header of 5,
    // matches the byte-aligned one. At a width of 16 both are 20 and the rule does not apply.
    if ((l.image_format == 2 || l.image_format == 7)) {
        const std::uint64_t w = unsigned(n.width), h = unsigned(n.height);
        const std::uint64_t bit_size = (w * h + 7) / 8, byte_size = h * ((w + 7) / 8);
        if (bit_size < byte_size && byte_size == std::uint64_t(l.slot) - n.header) return row_format2_bytes;
    }
    // The column counts from the outermost box, not from the composite that names the component.
    // Format 1 and 6 components are left out, as their rows are byte-aligned.
    if (is_component && !n.composite && (l.image_format == 2 || l.image_format == 5 || l.image_format == 7) &&
        x_in_box % 8 != 0)
        return row_component_shift;
    if (n.composite) {
        // Ends the recursion for composites that name themselves or each other; such a chain gives
        // no row of its own.
        if (depth_left == 0) return std::nullopt;
        const std::uint64_t count_pos = c.tables.ebdt->offset + l.start + (l.image_format == 8 ? 6 : 8);
        const auto count = c.r.u16(count_pos);
        if (!count) return std::nullopt;
        // A component's place is from the outermost composite's box.
        const int w = is_component ? box_w : n.width, h = is_component ? box_h : n.height;
        std::optional<Row> found;
        for (unsigned k = 0; k < *count; ++k) {
            const std::uint64_t p = count_pos + 2 + 4 * std::uint64_t(k);
            // A component list cut off by the end of the file gives no row, even when an earlier
            // component had given one.
            if (!c.r.has(p, 4)) return std::nullopt;
            const unsigned part = *c.r.u16(p);
            const int dx = std::int8_t(c.r.b[p + 2]), dy = std::int8_t(c.r.b[p + 3]);
            // Offsets add up through nested composites: a part at (2, 3) inside a component at (8,
            // 0) is tested at (10, 3). The box handed down stays the outermost one.
            const auto row = glyph_row(c, part, depth_left - 1, true, (is_component ? x_in_box : 0) + dx,
                                       (is_component ? y_in_box : 0) + dy, w, h, from_beyond);
            if (row && (!found || *row < *found)) found = row;
        }
        return found;
    }
    return std::nullopt;
}

// The row for a difference in glyph g's cell, or nothing: a finding.
std::optional<Row> sfnt_row(const SfntContext& c, unsigned g, const std::uint8_t* converter, const Expected& e,
                            bool* from_beyond)
{
    // Comes before the rules that read the tables: those follow the converter's choice, and say
    // nothing about a cell FreeType took from another table.
    if (c.tables.ft_eblc->offset != c.tables.eblc->offset || c.tables.ft_ebdt->offset != c.tables.ebdt->offset ||
        c.tables.ft_ebdt->length != c.tables.ebdt->length || c.tables.ft_eblc->length != c.tables.eblc->length)
        return row_other_tables;
    // Assigned, not appended, so the trace of the previous difference is dropped here.
    rule_trace = "  bitDepth " + std::to_string(c.strike.bit_depth) + ", numGlyphs " +
                 std::to_string(c.face->num_glyphs) + (c.strike.array_past_eblc ? ", subtable array past EBLC" : "") +
                 "\n";
    const int d = c.strike.bit_depth;
    // This and the next test hold for the whole strike, so they come before the glyph's own rules
    // and keep its differences under one row.
    if (d != 1 && d != 2 && d != 4 && d != 8) return row_bit_depth;
    if (c.strike.array_past_eblc) return row_subtables_past_eblc;
    if (g >= unsigned(c.face->num_glyphs)) return row_past_num_glyphs;
    // Sixteen levels of components are followed. The place and box are zero because they are used
    // only for a component; the outermost glyph sets the box from its own metrics.
    const auto row = glyph_row(c, g, 16, false, 0, 0, 0, 0, from_beyond);
    // An unlisted glyph explains a different advance but not a drawing.
    if (row == row_unlisted_glyph) {
        // Only the advance may differ: neither side draws.
        bool ink = false;
        // Byte 0 is the advance and the rows start at byte 2, so the advance is left out. Ink on
        // either side cancels the row, and the difference becomes a finding.
        for (int i = 2; i < 32; ++i) ink |= converter[i] != 0 || e.cell[i] != 0;
        if (ink) return std::nullopt;
    }
    return row;
}

// ---------------------------------------------------------------------------
// Drawing a finding.
std::string cell_rows_text(const std::uint8_t* cell, int y)
{
    // A row is two bytes, low byte first, with the leftmost pixel in the top bit: the bytes 00 80
    // make the row 0x8000, drawn as one mark in column 0 and fifteen dots.
    const unsigned row = unsigned(cell[2 + 2 * y] | cell[3 + 2 * y] << 8);
    std::string text;
    for (int x = 0; x < 16; ++x) text += row & (0x8000u >> x) ? '#' : '.';
    return text;
}

// Declared apart from its definition because GCC does not accept the attribute after the
// declarator of a definition. With it the compiler checks the arguments against the pattern.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...)
{
    // vsnprintf cuts a longer text at 1023 characters, so a long text is put together from several
    // calls, as finding does row by row.
    char text[1024];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// Findings are counted and handed to the sink together here, so the count agrees with the number
// of texts sent.
void found(const std::string& text)
{
    ++tally->findings;
    (*report_finding)(text);
}

// Draws the two cells side by side with a bar between the rows that differ, then gives both as
// text and adds what the row rules saw.
void finding(const std::string& where, const Code& code, unsigned glyph, const std::uint8_t* converter,
             const Expected& e)
{
    std::string text = format("FINDING: %s, %s, U+%s, glyph %u: the converter's cell and FreeType's differ%s%s\n",
                              where.c_str(), code.label.c_str(),
                              code.unit < 0 ? "none" : hex(unsigned(code.unit), 4).c_str(), glyph,
                              e.note.empty() ? "" : "; FreeType: ", e.note.c_str());
    text += format("  converter: advance %3d          FreeType:  advance %3d\n", converter[0], e.cell[0]);
    for (int y = 0; y < 15; ++y)
        text += format("  %2d %s %s   %2d %s\n", y, cell_rows_text(converter, y).c_str(),
                       cell_rows_text(converter, y) == cell_rows_text(e.cell.data(), y) ? " " : "|", y,
                       cell_rows_text(e.cell.data(), y).c_str());
    text += "  converter: " + show_cell(converter) + "\n  FreeType:  " + show_cell(e.cell.data()) + "\n" + rule_trace;
    found(text);
}

// The order must be the one the converter composes cells in, the a file's codes and then the j
// file's, because cell i is compared with code i.
const std::vector<Code>& all_codes()
{
    static const std::vector<Code> codes = [] {
        std::vector<Code> c = a_file_codes();
        const std::vector<Code> j = j_file_codes();
        c.insert(c.end(), j.begin(), j.end());
        return c;
    }();
    return codes;
}

// One library made at first use and kept for the life of the process, so the faces of successive
// inputs share it.
FT_Library freetype()
{
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) give_up("FT_Init_FreeType");
        return l;
    }();
    return library;
}

// Compares the whole cell, advance included: two glyphs drawn alike with different advances are
// not equal.
bool same_cell(const std::uint8_t* a, const CellBytes& b) { return std::memcmp(a, b.data(), 32) == 0; }

// Goes from the font to its strikes to their cells. A strike is compared only when FreeType has a
// size that surely corresponds to it and both sides agree on its line; otherwise it is counted
// under the reason and left. compared is set once some strike gets as far as its cells.
void compare_sfnt_font(const Bytes& bytes, const ConvertedFont& font, FT_Face face, bool& compared)
{
    const Reader r{bytes};
    std::uint64_t sfnt = 0;
    // In a collection the members' offsets follow a header of 12 bytes, so the one for member 2 is
    // at 20. Any other file has its one directory at 0.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "ttcf", 4) == 0) {
        const auto offset = r.u32(12 + 4 * std::uint64_t(font.member));
        if (!offset) return;
        sfnt = *offset;
    }
    std::vector<StrikeInfo> strikes;
    UnicodeCmap cmap;
    SfntContext c{r, read_directory(r, sfnt), {}, face};
    // These readers throw where they cannot follow the font. With no oracle to compare against,
    // the font is counted as unread and not reported as a finding.
    try {
        strikes = read_eblc_strikes(bytes, sfnt);
        cmap = read_unicode_cmap(bytes, sfnt);
    } catch (const std::runtime_error&) {
        ++tally->fonts_unread_by_oracle;
        return;
    }
    if (!c.tables.eblc || !c.tables.ebdt) {
        ++tally->fonts_unread_by_oracle;
        return;
    }
    const std::vector<Code>& codes = all_codes();
    for (const ConvertedStrike& s : font.strikes) {
        if (s.line.cell_height > cell_rows || s.tall) {
            ++tally->strikes_tall;
            continue;
        }
        if (std::size_t(s.index) >= strikes.size()) {
            ++tally->strikes_unmatched;
            continue;
        }
        const StrikeInfo& info = strikes[std::size_t(s.index)];
        // FreeType drops strikes it cannot read, which shifts its sizes: a
        // strike is matched by index only where none was dropped, else by a
        // ppem no other strike has.
        int size = -1;
        // An equal number of sizes means none was dropped, so the indices agree. Otherwise
        // size_index_for is asked only when the ppem occurs once among the strikes, since with two
        // alike the wrong one could be chosen.
        if (face->num_fixed_sizes == int(strikes.size())) size = s.index;
        else if (std::count_if(strikes.begin(), strikes.end(), [&](const StrikeInfo& o) { return o.ppemY == info.ppemY; }) == 1)
            size = size_index_for(face, info);
        // FreeType gives the ppem in 64ths, so 12 ppem must read 768. The check applies to a match
        // by index as well, and the size has to be selected before glyph_cell draws from the face.
        if (size < 0 || size >= face->num_fixed_sizes ||
            face->available_sizes[size].y_ppem != FT_Pos(info.ppemY) * 64 || FT_Select_Size(face, size) != 0) {
            ++tally->strikes_unmatched;
            continue;
        }
        const auto index = c.tables.eblc ? strike_index(r, *c.tables.eblc, s.index) : std::nullopt;
        if (!index) {
            ++tally->strikes_unmatched;
            continue;
        }
        c.strike = *index;
        const std::string where = "member " + std::to_string(font.member) + " strike " + std::to_string(s.index) +
                                  " (ppem " + std::to_string(info.ppemY) + ", widthMax " +
                                  std::to_string(info.widthMax) + ", H " + std::to_string(info.cell_height) + ")";
        // The oracle keeps the bottom of the line, the converter its ascent: a bottom of -3 with a
        // height of 16 must give an ascent of 13.
        if (s.line.widthMax != info.widthMax || s.line.cell_height != info.cell_height ||
            s.line.ascent != info.line_bottom + info.cell_height) {
            found(format("FINDING: %s: the converter's line (widthMax %d, H %d, ascent %d) is not the oracle's\n",
                         where.c_str(), s.line.widthMax, s.line.cell_height, s.line.ascent));
            // One finding stands for the strike; its cells are not compared once the lines
            // disagree.
            continue;
        }
        // A strike cut short is counted as refused, and the cells finished before the damage are
        // compared all the same.
        if (s.complete < strike_cells) ++tally->rows[row_refused];
        if (s.complete == 0) continue;
        ++tally->strikes_compared;
        compared = true;
        // Kept for one strike, so that codes sharing a glyph have it drawn by FreeType once.
        // Unmapped codes, with a negative glyph, share a blank cell in the same way.
        std::unordered_map<int, Expected> by_glyph;
        for (int i = 0; i < s.complete; ++i) {
            int glyph;
            try {
                glyph = cell_glyph(cmap, codes[std::size_t(i)]);
            } catch (const std::runtime_error&) {
                break;  // the converter's lookup fails here too, ending the strike
            }
            auto it = by_glyph.find(glyph);
            if (it == by_glyph.end())
                it = by_glyph.emplace(glyph, glyph < 0 ? Expected{CellSource::unmapped, blank_cell(info), 0, {}}
                                                        : glyph_cell(face, unsigned(glyph), info)).first;
            const Expected& e = it->second;
            const std::uint8_t* mine = s.cells[std::size_t(i)].bytes;
            if (e.source == CellSource::oracle_error) {
                // FreeType's empty glyph for one it finds no bitmap of takes
                // hmtx's advance and bearing, which need not be whole pixels:
                // the glyph's row, where one holds, still decides.
                bool from_beyond = false;
                // The row rules need a cell to compare with, and a blank one stands in for
                // FreeType's: an unlisted glyph then gets its row only if the converter drew no
                // ink either.
                const Expected blank{CellSource::unmapped, blank_cell(info), e.glyph, {}};
                if (const auto row = sfnt_row(c, unsigned(glyph), mine, blank, &from_beyond)) {
                    ++tally->cells_compared;
                    ++tally->rows[*row];
                    if (*row == row_short_data && from_beyond) ++tally->short_data_from_beyond;
                    continue;
                }
                // Without a row the cell counts as not compared, filed under the oracle's note,
                // and does not become a finding.
                ++tally->oracle_checks_failed;
                ++tally->oracle_check_notes[e.note];
                continue;
            }
            ++tally->cells_compared;
            if (same_cell(mine, e.cell)) {
                ++tally->cells_equal;
                // The cells agree, but the glyph is not the one the charmap gives for the code
                // itself, so it came from a twin or the other Unicode form. Such a cell counts
                // both as equal and in row 9.
                if (codes[std::size_t(i)].unit >= 0 && glyph >= 0 &&
                    cmap_glyph(cmap, std::uint32_t(codes[std::size_t(i)].unit)) != glyph)
                    ++tally->rows[row_twins];
                continue;
            }
            bool from_beyond = false;
            // A code without a glyph has no index entry to examine, so a difference there goes
            // straight to a finding.
            const auto row = glyph < 0 ? std::nullopt : sfnt_row(c, unsigned(glyph), mine, e, &from_beyond);
            if (!row) {
                finding("sfnt " + where, codes[std::size_t(i)], unsigned(glyph), mine, e);
                continue;
            }
            ++tally->rows[*row];
            if (*row == row_short_data && from_beyond) ++tally->short_data_from_beyond;
        }
    }
}

// Whether the glyph of code in BDF text is anything but one well-formed
// block: see row 15.
bool bdf_glyph_damaged(const Bytes& text, int code)
{
    // A negative code stands for no glyph, so there is no text to be damaged. x11_oracle_codes can
    // thus be tested on both its results without a check.
    if (code < 0) return false;
    std::vector<std::string_view> lines;
    const std::string_view all(reinterpret_cast<const char*>(text.data()), text.size());
    // The last line may lack its newline: find then gives npos, which min turns into the end of
    // the text. The lines are views into text and are not copied.
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = std::min(all.find('\n', at), all.size());
        lines.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    // Spelling counts as well as value: "ENCODING 065" scans as 65 but is not the wanted line, so
    // it is taken as damage.
    const std::string wanted = "ENCODING " + std::to_string(code);
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view l = lines[i];
        if (l.rfind("ENCODING", 0) != 0) continue;
        if (l.find('\r') != std::string_view::npos) return true;
        int first = 0, second = 0;
        const int fields = std::sscanf(std::string(l).c_str(), "ENCODING %d %d", &first, &second);
        // The code may stand alone or, after -1, as the second number: "ENCODING 65" and "ENCODING
        // -1 65" both name 65.
        const bool this_code = (fields >= 1 && first == code) || (fields == 2 && first == -1 && second == code);
        if (!this_code) continue;
        // One glyph of the code, spelt plainly.
        if (found || (l != wanted && l != "ENCODING -1 " + std::to_string(code))) return true;
        found = i;
    }
    if (!found || *found == 0 || lines[*found - 1].rfind("STARTCHAR ", 0) != 0) return true;
    int width = -1, height = -1;
    std::size_t i = *found + 1;
    // Between ENCODING and BITMAP only BBX, SWIDTH and DWIDTH lines pass; any other line is
    // damage. If BBX is missing, width and height stay -1 and the test after the loop catches it.
    for (; i < lines.size() && lines[i] != "BITMAP"; ++i) {
        const std::string l(lines[i]);
        int x, y;
        if (std::sscanf(l.c_str(), "BBX %d %d %d %d", &width, &height, &x, &y) == 4) continue;
        if (l.rfind("SWIDTH ", 0) == 0 || l.rfind("DWIDTH ", 0) == 0) continue;
        return true;
    }
    if (i == lines.size() || width < 0 || height < 0) return true;
    // Rows are padded to whole bytes of two hex digits: a width of 12 takes 2 bytes, so 4 digits.
    const std::size_t digits = 2 * ((std::size_t(width) + 7) / 8);
    for (int row = 0; row < height; ++row) {
        if (++i >= lines.size()) return true;
        const std::string_view l = lines[i];
        if (l.size() != digits) return true;
        for (char ch : l)
            if (!std::isxdigit(static_cast<unsigned char>(ch))) return true;
    }
    // ENDCHAR must follow the last row at once, so a row too many is damage just as a row too few
    // is.
    return ++i >= lines.size() || lines[i] != "ENDCHAR";
}

// Whether BDF text is anything but a header of distinct properties, as many
// as STARTPROPERTIES counts, then glyphs of well-formed blocks: see row 17.
bool bdf_text_damaged(const Bytes& text)
{
    const std::string_view all(reinterpret_cast<const char*>(text.data()), text.size());
    // One carriage return anywhere is enough, before any line is looked at.
    if (all.find('\r') != std::string_view::npos) return true;
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = std::min(all.find('\n', at), all.size());
        lines.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    std::size_t i = 0;
    // A glyph or the CHARS line ahead of the properties means the header is not in its plain form;
    // so does a text without STARTPROPERTIES.
    while (i < lines.size() && lines[i].rfind("STARTPROPERTIES ", 0) != 0) {
        if (lines[i].rfind("STARTCHAR", 0) == 0 || lines[i].rfind("CHARS ", 0) == 0) return true;
        ++i;
    }
    if (i == lines.size()) return true;
    // 16 is the length of "STARTPROPERTIES " with its space. strtol gives 0 for text that is no
    // number, which then agrees only with an empty property list.
    const long count = std::strtol(std::string(lines[i].substr(16)).c_str(), nullptr, 10);
    std::vector<std::string_view> names;
    // A property's name is its line up to the first space, or the whole line where there is none.
    // Two lines of one name are damage even when their values agree.
    for (++i; i < lines.size() && lines[i] != "ENDPROPERTIES"; ++i) {
        const std::string_view name = lines[i].substr(0, lines[i].find(' '));
        if (std::find(names.begin(), names.end(), name) != names.end()) return true;
        names.push_back(name);
    }
    if (i == lines.size() || long(names.size()) != count) return true;
    std::vector<int> codes;
    for (++i; i < lines.size(); ++i) {
        const std::string_view l = lines[i];
        if (l.empty() || l.rfind("CHARS ", 0) == 0 || l == "ENDFONT") continue;
        if (l.rfind("STARTCHAR ", 0) != 0 || ++i >= lines.size()) return true;
        int first = 0, second = 0;
        const int fields = std::sscanf(std::string(lines[i]).c_str(), "ENCODING %d %d", &first, &second);
        if (fields < 1) return true;
        // The second number counts only after -1. A glyph left with a negative code is not put to
        // the block check, only followed to its ENDCHAR.
        const int code = fields == 2 && first == -1 ? second : first;
        if (code >= 0) codes.push_back(code);
        if (code >= 0 && bdf_glyph_damaged(text, code)) return true;
        // Moves on to the end of the block so that the outer loop resumes after it. A STARTCHAR
        // met on the way means two blocks have run together.
        while (i < lines.size() && lines[i] != "ENDCHAR") {
            if (lines[i].rfind("STARTCHAR", 0) == 0) return true;
            ++i;
        }
        if (i == lines.size()) return true;
    }
    return false;
}

// Compares the one strike of a PCF or BDF font: first its line, then its cells. The line must
// agree before any cell is looked at, and in a BDF font a difference is put down to damaged text
// only after the text has been examined.
void compare_x11_font(const Bytes& bytes, const ConvertedFont& font, FT_Face face, bool& compared)
{
    static const std::vector<Code> a_codes = a_file_codes(), j_codes = j_file_codes();
    if (font.strikes.size() != 1) return;
    const ConvertedStrike& s = font.strikes[0];
    X11Oracle o;
    if (!open_x11_oracle(face, a_codes, j_codes, o).empty()) {
        ++tally->fonts_unread_by_oracle;
        return;
    }
    const std::string where = std::string(FT_Get_Font_Format(face)) + " " + o.charset;
    // The ascent is compared only for a line that fits a cell. Whether the strike is tall must
    // agree as well: the oracle marks it by having ink_rows.
    if (s.line.widthMax != o.strike.widthMax || s.line.cell_height != o.strike.cell_height ||
        (s.line.cell_height <= cell_rows && s.line.ascent != o.strike.ascender) || s.tall != o.ink_rows.has_value()) {
        if (std::string(FT_Get_Font_Format(face)) == "BDF" && bdf_text_damaged(bytes)) {
            ++tally->rows[row_bdf_line_damaged];
            return;
        }
        found(format("FINDING: %s: the converter's line (widthMax %d, H %d, ascent %d%s) is not FreeType's "
                     "(widest %d, H %d, ascender %d%s)\n",
                     where.c_str(), s.line.widthMax, s.line.cell_height, s.line.ascent, s.tall ? ", tall" : "",
                     o.strike.widthMax, o.strike.cell_height, o.strike.ascender, o.ink_rows ? ", tall" : ""));
        return;
    }
    if (s.line.cell_height > cell_rows) return;
    if (s.complete < strike_cells) ++tally->rows[row_refused];
    if (s.complete == 0) return;
    ++tally->strikes_compared;
    compared = true;
    const std::vector<Code>& codes = all_codes();
    const bool bdf = std::string(FT_Get_Font_Format(face)) == "BDF";
    for (int i = 0; i < s.complete; ++i) {
        bool twin = false;
        const Expected e = x11_oracle_cell(o, codes[std::size_t(i)], &twin);
        if (e.source == CellSource::oracle_error) {
            ++tally->oracle_checks_failed;
            ++tally->oracle_check_notes[e.note];
            continue;
        }
        ++tally->cells_compared;
        const std::uint8_t* mine = s.cells[std::size_t(i)].bytes;
        if (!same_cell(mine, e.cell)) {
            // The cell may come from the code's own glyph or from its other form, so damage in the
            // text of either one explains the difference.
            const auto [own, other] = x11_oracle_codes(o, codes[std::size_t(i)]);
            if (bdf && (bdf_glyph_damaged(bytes, own) || bdf_glyph_damaged(bytes, other))) {
                ++tally->rows[row_bdf_damaged];
                continue;
            }
            finding(where, codes[std::size_t(i)], e.glyph, mine, e);
            continue;
        }
        ++tally->cells_equal;
        if (twin) ++tally->rows[row_twins];
    }
}

// Releases the face on whichever path leaves the scope, the loop's continue included; a face that
// failed to open stays null and is not released.
struct FaceHolder {
    FT_Face face = nullptr;
    ~FaceHolder()
    {
        if (face) FT_Done_Face(face);
    }
};

// FreeType's faces lead the loop, and each looks for the converter's font of the same index. The
// converter runs first, so its fonts are counted even where FreeType opens nothing.
void compare_input(const std::uint8_t* data, std::size_t size)
{
    ++tally->inputs;
    const Converted converted = convert_input(data, size);
    if (!converted.fonts.empty()) ++tally->converter_fonts;

    bool opened = false, compared = false;
    const Bytes bytes(data, data + size);
    // The converter's fonts by face index; FreeType is asked for each member.
    FaceHolder probe;
    // FreeType reads the memory in place, so data must outlive the faces. This first face is
    // opened only to learn how many there are; if it does not open, the count is 0 and the loop is
    // skipped.
    const long faces = FT_New_Memory_Face(freetype(), data, FT_Long(size), 0, &probe.face) == 0 ? probe.face->num_faces : 0;
    for (long member = 0; member < faces && member < 64; ++member) {
        FaceHolder held;
        if (FT_New_Memory_Face(freetype(), data, FT_Long(size), member, &held.face) != 0) continue;
        FT_Face face = held.face;
        opened = true;
        const std::string format = FT_Get_Font_Format(face);
        const bool sfnt = FT_IS_SFNT(face);
        const ConvertedFont* mine = nullptr;
        for (const ConvertedFont& f : converted.fonts)
            if (f.member == member) mine = &f;
        if (!mine) {
            // The converter gave no font for this face. That counts as a refusal only when
            // FreeType has bitmap sizes in a format compared here; an outline font without sizes
            // is passed over.
            if (face->num_fixed_sizes > 0 && (sfnt || format == "PCF" || format == "BDF")) ++tally->rows[row_refused];
            continue;
        }
        // bytes is the input as it came, so when the converter's first line names gzip, the sfnt
        // reader here would take compressed data for tables.
        if (sfnt && converted.kind.find("gzip") == std::string::npos)
            compare_sfnt_font(bytes, *mine, face, compared);
        else if (!sfnt && (format == "PCF" || format == "BDF"))
            compare_x11_font(bytes, *mine, face, compared);
    }
    // This and the next count go up at most once an input, however many faces it has.
    if (opened) ++tally->freetype_opened;
    if (compared) ++tally->compared_inputs;
}

}  // namespace

// Adds to counts without clearing them, so one object can gather many inputs. The counts and the
// sink need to live only as long as the call, since the pointers to them are dropped at its end.
void compare_with_freetype(const std::uint8_t* data, std::size_t size, Counts& counts, const FindingSink& finding)
{
    tally = &counts;
    report_finding = &finding;
    compare_input(data, size);
    tally = nullptr;
    report_finding = nullptr;
}

// One name and one number a line, the zero counts included, so the fixed lines are the same for
// each run; only the oracle's notes add lines of their own.
std::string counts_text(const Counts& c)
{
    std::string text;
    const auto line = [&](const char* name, long value) { text += std::string(name) + " " + std::to_string(value) + "\n"; };
    line("inputs", c.inputs);
    line("converter_fonts", c.converter_fonts);
    line("freetype_opened", c.freetype_opened);
    line("compared_inputs", c.compared_inputs);
    line("strikes_compared", c.strikes_compared);
    line("cells_compared", c.cells_compared);
    line("cells_equal", c.cells_equal);
    for (int r = 0; r < row_count; ++r) line(("row" + std::to_string(r + 1)).c_str(), c.rows[r]);
    line("row1_from_beyond_slot", c.short_data_from_beyond);
    line("oracle_checks_failed", c.oracle_checks_failed);
    line("strikes_tall", c.strikes_tall);
    line("strikes_unmatched", c.strikes_unmatched);
    line("fonts_unread_by_oracle", c.fonts_unread_by_oracle);
    line("findings", c.findings);
    for (const auto& [note, count] : c.oracle_check_notes) {
        std::string key = "oracle_check:" + note;
        // Notes are free text, and with their spaces replaced the one space left in a line is the
        // one before the number.
        std::replace(key.begin(), key.end(), ' ', '_');
        line(key.c_str(), count);
    }
    return text;
}

void print_counts(const Counts& c, std::FILE* out)
{
    std::fprintf(out, "inputs %ld, converter read %ld, FreeType opened %ld, compared %ld (%ld strikes, %ld cells, "
                      "%ld equal), %ld findings\n",
                 c.inputs, c.converter_fonts, c.freetype_opened, c.compared_inputs, c.strikes_compared,
                 c.cells_compared, c.cells_equal, c.findings);
    // Unlike counts_text, this leaves out the rows that count nothing.
    for (int r = 0; r < row_count; ++r)
        if (c.rows[r]) std::fprintf(out, "  row %s: %ld\n", freetype_rows[r].name, c.rows[r]);
    std::fprintf(out, "  row 1 cells drawn from bytes past their own slot: %ld\n", c.short_data_from_beyond);
    std::fprintf(out, "  not compared: %ld cells failing the oracle's checks, %ld tall strikes, %ld strikes "
                      "without a FreeType size, %ld fonts the oracle's readers refuse\n",
                 c.oracle_checks_failed, c.strikes_tall, c.strikes_unmatched, c.fonts_unread_by_oracle);
    for (const auto& [note, count] : c.oracle_check_notes)
        std::fprintf(out, "    %ld cells: %s\n", count, note.c_str());
}

// Walks the members, strikes, subtables and glyphs of the index and counts the images whose slot
// is shorter than their metrics need, by the same test as row 1. The caps on members, strikes and
// subtables keep damaged counts from running the loops for long.
SlotCheck check_slots(const std::uint8_t* data, std::size_t size)
{
    SlotCheck out;
    const Bytes bytes(data, data + size);
    const Reader r{bytes};
    std::vector<std::uint64_t> members{0};
    // The 12 bytes asked for here make the unchecked read of the member count at 8 valid.
    if (size >= 12 && std::memcmp(data, "ttcf", 4) == 0) {
        members.clear();
        const std::uint32_t n = *r.u32(8);
        for (std::uint32_t i = 0; i < n && i < 1024; ++i)
            if (const auto offset = r.u32(12 + 4 * std::uint64_t(i))) members.push_back(*offset);
    }
    for (const std::uint64_t sfnt : members) {
        const SfntTables t = read_directory(r, sfnt);
        if (!t.eblc || !t.ebdt) continue;
        const auto numSizes = r.u32(t.eblc->offset + 4);
        for (std::uint32_t k = 0; numSizes && k < *numSizes && k < 256; ++k) {
            const auto index = strike_index(r, *t.eblc, std::int32_t(k));
            if (!index) break;
            ++out.strikes;
            for (std::uint32_t i = 0; i < index->count && i < 65536; ++i) {
                const std::uint64_t e = index->array + 8 * std::uint64_t(i);
                if (!r.has(e, 8)) break;
                // g is wider than the 16-bit glyph numbers, so a range ending at 65535 ends the
                // loop instead of wrapping to 0. A range whose last glyph is below its first runs
                // not at all.
                for (unsigned g = *r.u16(e); g <= *r.u16(e + 2); ++g) {
                    // The search starts again at the first subtable, so a glyph covered by two
                    // ranges is counted once for each, both times with the first range's location.
                    const Location l = locate(r, *t.eblc, *index, g);
                    if (!l.listed) continue;
                    const ImageNeed n = image_need(r, *t.ebdt, l, index->bit_depth);
                    if (!n.known) continue;
                    ++out.listed;
                    if (l.slot < 0 || std::uint64_t(l.slot) < n.bytes) {
                        ++out.short_slots;
                        // Adds 1 where the rows run on into a following image, by the same
                        // condition that sets from_beyond in glyph_row.
                        out.into_next_image += l.image_follows && l.slot > 0;
                    }
                }
            }
        }
    }
    return out;
}
