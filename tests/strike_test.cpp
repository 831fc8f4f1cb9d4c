#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cells/cell_file.h"
#include "cells/code_order.h"
#include "cells/file_name.h"
#include "pipeline/compose_ahead.h"
#include "sfnt/glyph_image.h"
#include "sfnt/glyph_image.h"
#include "sfnt/glyph_location.h"
#include "sfnt/strike.h"
#include "font_builder.h"
#include "support/font_image_of.h"
#include "support/fail_throws.h"
#include "support/cell_picture.h"
#include "support/exclamation.h"
#include "support/run_tool.h"

namespace {

// The bytes of the cell compose makes.
Bytes written_by(const std::function<void(Cell&)>& compose)
{
    // Value-initialised, so a byte that compose leaves alone reads as 0 and two cells can be
    // compared whole.
    Cell cell{};
    compose(cell);
    return Bytes(cell.bytes, cell.bytes + cell_size);
}

// A font laid out by bitmap_font without a name: cmap, EBLC, EBDT.
struct OpenFont {
    FontImage font;
    // Position of the location table in the file; load_strike starts from it, and ebdt below is
    // the matching position of the image data.
    std::uint64_t eblc;
    std::uint64_t ebdt;
    Strike strike{};
};

// The numbers 1 and 2 count tables in the order bitmap_font lays them out. Fonts made here with
// build_sfnt directly have EBDT before EBLC, so they can't go through this helper. A strike that
// is not loaded only marks the test as failed: the OpenFont is still returned, and the test goes
// on with it.
OpenFont open_font(const Bytes& bytes)
{
    OpenFont f{font_image(bytes), table_offset(bytes, 1), table_offset(bytes, 2)};
    EXPECT_TRUE(load_strike(f.font, f.eblc, 0, f.strike));
    return f;
}

// Uses the compose_code_cell overload that takes the font and strike directly, so no lookup cache
// is passed from one call to the next. A cell of another size gives an empty picture, which keeps
// picture_of from reading a short buffer.
Picture cell_of(OpenFont& f, GlyphId g)
{
    const Bytes cell = written_by([&](Cell& c) { compose_code_cell(c, f.font, f.strike, f.ebdt, g); });
    EXPECT_EQ(cell.size(), 32u);
    if (cell.size() != 32) return {};
    return picture_of(cell.data());
}

// Two glyphs with telling pictures, as image format 2 at offsets 0 and 8 of
// the images that start at EBDT offset 4; a second copy of Y follows at 16.
const Glyph glyph_x{{"##", "#."}, 0, 2, 3};
// The image format 2 bits of this glyph are 3 in all, against 4 for glyph_x, so both fit in one
// byte after the metrics and the two images have the same length.
const Glyph glyph_y{{"#.#"}, 0, 1, 4};

// Holds for the strikes {9, 12, -3} used below. Rows count from 0 at the top and the baseline lies
// 12 rows down, so a glyph that rises 2 rows above it starts at row 12 - 2 = 10. The 3 is the last
// number of glyph_x.
const Picture x_cell = cell_picture(3, {
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "##..............",
    "#...............",
    "................",
    "................",
    "................",
});
// One row above the baseline puts the ink at row 12 - 1 = 11. Place, shape and the leading 4 all
// differ from x_cell, so a lookup that lands on the wrong image can't pass unnoticed.
const Picture y_cell = cell_picture(4, {
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "#.#.............",
    "................",
    "................",
    "................",
});

Bytes xyy_ebdt()
{
    Bytes ebdt = new_ebdt();
    for (const Glyph* g : {&glyph_x, &glyph_y, &glyph_y}) {
        // Image format 2 is 5 bytes of small metrics followed by the pixels packed without row
        // padding. With 2 more bytes the images start 8 apart, which lets the tests use 0, 8 and
        // 16 as offsets and 8 as a fixed imageSize.
        put_bytes(ebdt, glyph_image(2, *g));  // 6 bytes
        put_u16(ebdt, 0);                     // to the next 8-byte slot
    }
    return ebdt;
}

// Takes last - first + 2 offsets, since glyph g lies between offsets[g - first] and the entry
// after it. With range 5 to 6 and offsets {0, 0, 8}, glyph 5 gets 0 to 0, no image, and glyph 6
// gets 0 to 8. The 2 is the image format and the 4 is imageDataOffset, from which the offsets
// count.
IndexSubtable index1(std::uint16_t first, std::uint16_t last, const std::vector<std::uint32_t>& offsets)
{
    IndexSubtable s{first, last, 1, 2, 4, {}};
    for (auto o : offsets) put_u32(s.data, o);  // offsetArray[i]
    return s;
}

IndexSubtable index3(std::uint16_t first, std::uint16_t last, const std::vector<std::uint16_t>& offsets)
{
    IndexSubtable s{first, last, 3, 2, 4, {}};
    for (auto o : offsets) put_u16(s.data, o);  // offsetArray[i]
    // An odd number of 16-bit offsets ends 2 bytes off a 4-byte boundary: three take 6 bytes and
    // are padded to 8. The 32-bit offsets of index1 need no such step.
    pad_to_4(s.data);
    return s;
}

// One listing of index format 4. The size of its image is not stored but follows from the next
// pair: its offset less this one. That is why the list needs a closing pair.
struct Pair {
    std::uint16_t glyphID;
    std::uint16_t offset;
};

// numGlyphs is one less than the pairs given: the last closes the list.
IndexSubtable index4(std::uint16_t first, std::uint16_t last, const std::vector<Pair>& pairs)
{
    IndexSubtable s{first, last, 4, 2, 4, {}};
    // The list must hold at least the closing pair, as the count is taken by subtracting 1 and an
    // empty list would wrap round to 0xFFFFFFFF.
    put_u32(s.data, static_cast<std::uint32_t>(pairs.size() - 1));  // numGlyphs
    for (const Pair& p : pairs) {
        put_u16(s.data, p.glyphID);  // glyphArray[i].glyphID
        put_u16(s.data, p.offset);   // glyphArray[i].offset
    }
    return s;
}

// Format 5 stores no offsets: the image of a glyph is found at imageSize times its position in the
// list. For {7, 6, 7}, glyph 6 is at position 1, so offset 8, a Y; glyph 7 takes its first
// position, 0, the X.
IndexSubtable index5(std::uint16_t first, std::uint16_t last, const std::vector<std::uint16_t>& glyphs)
{
    IndexSubtable s{first, last, 5, 2, 4, {}};
    put_u32(s.data, 8);                             // imageSize
    // These 8 bytes follow the 4 of imageSize, so numGlyphs starts at byte 12 of the data, or byte
    // 20 of the subtable once its 8-byte header is counted. The patches and scans below rely on
    // those positions.
    put_bytes(s.data, big_metrics(glyph_x));        // bigMetrics (image format 2 brings its own)
    put_u32(s.data, static_cast<std::uint32_t>(glyphs.size()));  // numGlyphs
    for (auto g : glyphs) put_u16(s.data, g);       // glyphIdArray[i]
    pad_to_4(s.data);
    return s;
}

// One lookup and the picture it must give. When no image is found the expected picture is
// blank_picture(9), 9 being the widthMax of the strike in the test.
struct LocationCase {
    const char* name;
    IndexSubtable subtable;
    GlyphId glyph;
    Picture expected;
};

// Offset 0 is the X, while 8 and 16 are Ys. Formats 1 and 3 part ways on falling offsets such as
// {8, 0}: format 1 still takes the image at 8, format 3 gives none. In format 4 a listing counts
// if its size is positive: for {6, 8}, {6, 0}, {7, 8} the first has size 0 - 8 = -8 and is
// skipped, the second 8 - 0 = 8 and is taken. The names become parts of test names, so they have
// to be unique and made of letters, digits and underscores.
const LocationCase location_cases[] = {
    {"index1_equal_offsets_no_image", index1(5, 6, {0, 0, 8}), 5, blank_picture(9)},
    {"index1_after_equal_offsets", index1(5, 6, {0, 0, 8}), 6, x_cell},
    {"index1_smaller_next_offset_still_located", index1(5, 5, {8, 0}), 5, y_cell},
    {"index3_located", index3(5, 6, {8, 16, 16}), 5, y_cell},
    {"index3_equal_offsets_no_image", index3(5, 6, {8, 16, 16}), 6, blank_picture(9)},
    {"index3_smaller_next_offset_no_image", index3(5, 5, {8, 0}), 5, blank_picture(9)},
    {"index4_listed", index4(5, 7, {{5, 0}, {7, 8}, {0, 16}}), 7, y_cell},
    {"index4_not_listed", index4(5, 7, {{5, 0}, {7, 8}, {0, 16}}), 6, blank_picture(9)},
    // The first listing has a negative size, so the second one is taken.
    {"index4_duplicate_first_negative", index4(5, 7, {{6, 8}, {6, 0}, {7, 8}, {0, 16}}), 6, x_cell},
    {"index4_duplicate_both_positive", index4(5, 7, {{6, 0}, {6, 8}, {0, 16}}), 6, x_cell},
    {"index4_only_listing_has_size_0", index4(5, 7, {{6, 8}, {7, 8}, {0, 16}}), 6, blank_picture(9)},
    // The closing pair is never a glyph's own listing.
    {"index4_closing_pair", index4(5, 7, {{5, 0}, {6, 8}}), 6, blank_picture(9)},
    {"index5_listed", index5(5, 7, {5, 7}), 7, y_cell},
    {"index5_absent", index5(5, 7, {5, 7}), 6, blank_picture(9)},
    {"index5_duplicate_first_position", index5(5, 7, {7, 6, 7}), 7, x_cell},
    {"index5_after_duplicate", index5(5, 7, {7, 6, 7}), 6, y_cell},
    {"index2_any_glyph_of_range", [] {
         // Format 2 has neither offsets nor a glyph list; the place in the range decides. Glyph 6
         // of the range 5 to 7 is at (6 - 5) * 8 = 8, the first Y.
         IndexSubtable s{5, 7, 2, 2, 4, {}};
         put_u32(s.data, 8);                       // imageSize
         put_bytes(s.data, big_metrics(glyph_x));  // bigMetrics
         return s;
     }(), 6, y_cell},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LocationCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }

class GlyphLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(GlyphLocation, FindsTheImageOrNone)
{
    const LocationCase& c = GetParam();
    // The character map is empty because glyphs are asked for by number here. The strike's cell
    // height is 12 - (-3) = 15, the tallest that is kept without looking at its glyphs.
    const Bytes font = bitmap_font({{9, 12, -3, {c.subtable}}}, xyy_ebdt(), unicode_cmap({}));
    OpenFont f = open_font(font);
    EXPECT_EQ(cell_of(f, c.glyph), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Strike, GlyphLocation, ::testing::ValuesIn(location_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Nested ranges over the same glyph arrays, each starting one glyph lower:
// subtable k answers for glyph 44 - k only. Each glyph is listed by the one
// subtable that answers for it, at the position its own scan would stop at.
TEST(Strike, ResolvedListingsKeepEachGlyphOnce)
{
    std::vector<std::uint16_t> glyphs;
    std::vector<Pair> pairs;
    for (std::uint16_t g = 5; g < 45; ++g) {
        glyphs.push_back(g);
        pairs.push_back({g, static_cast<std::uint16_t>(8 * (g - 5))});
    }
    // Closes the list at 320. Glyph 44 is at 8 * 39 = 312, so its size comes to 8; without this
    // pair it would have none.
    pairs.push_back({0, 8 * 40});
    std::vector<IndexSubtable> subtables;
    // Subtable k covers 44 - k to 44, so each range holds the earlier ones and adds one glyph at
    // its lower end. The first subtable that covers a glyph wins, which leaves k its new glyph
    // alone: k = 0 answers for 44, k = 39 for 5. Formats 4 and 5 alternate so both kinds of
    // listing go through the cache.
    for (std::uint16_t k = 0; k < 40; ++k)
        subtables.push_back(k % 2 ? index5(44 - k, 44, glyphs) : index4(44 - k, 44, pairs));
    Bytes ebdt = new_ebdt();
    // Image i belongs to glyph 5 + i in both formats, at offset 8 * i. X and Y alternate, so being
    // off by one position shows up as the wrong picture.
    for (int i = 0; i < 40; ++i) {
        put_bytes(ebdt, glyph_image(2, i % 2 ? glyph_y : glyph_x));  // 6 bytes
        put_u16(ebdt, 0);                                            // to the next 8-byte slot
    }
    const Bytes font = bitmap_font({{9, 12, -3, subtables}}, ebdt, unicode_cmap({}));
    OpenFont f = open_font(font);
    // One thread's lookups, through one cache.
    StrikeView view{f.font, f.strike, f.ebdt, {}};
    for (GlyphId g = 5; g < 45; ++g) {
        // The same view goes into every call of this loop, so what earlier glyphs left in its
        // cache is in use for later ones. This is the overload that takes a StrikeView and the
        // strike's line.
        const Bytes cell = written_by([&](Cell& c) { compose_code_cell(c, view, g, strike_line(f.strike)); });
        EXPECT_EQ(picture_of(cell.data()), (g - 5) % 2 ? y_cell : x_cell) << "glyph " << g;
    }
    // Each subtable lists all 40 glyphs, and 1 + 2 + ... + 40 = 820 of those listings lie inside
    // their subtable's range. Exactly 40 kept entries show that one listing per glyph remains.
    EXPECT_EQ(std::count_if(view.cache.listing.begin(), view.cache.listing.end(),
                            [](std::uint32_t p) { return p != not_listed; }),
              40);
}

// The two offsets of index formats 1 and 3 are read together: with the
// location table last in the file, the array may end exactly at its end, and
// one byte less fails with the array's name.
TEST(Strike, OffsetArrayThatEndsTheFile)
{
    for (const int indexFormat : {1, 3}) {
        Bytes ebdt = new_ebdt();
        // One glyph needs two offsets: 8 bytes in format 1, 4 bytes in format 3. These are the
        // lengths used for the cut below.
        const IndexSubtable s = make_subtable(indexFormat, 2, {{5, glyph_x}}, ebdt);
        Bytes font = build_sfnt(0x00010000, {{"cmap", unicode_cmap({})}, {"EBDT", ebdt}, {"EBLC", build_eblc({{9, 12, -3, {s}}})}});
        const std::uint64_t eblc = table_offset(font, 2);
        const FontImage whole = font_image(font);
        // The location table starts with 8 bytes of version and numSizes, so the first field of
        // the first strike record is at eblc + 8. It counts from the start of the location table.
        const std::uint64_t array = eblc + read_u32(whole, eblc + 8, "indexSubTableArrayOffset");
        // Skips the two 16-bit glyph numbers of the array entry to reach the subtable's offset,
        // which counts from the array. The last 8 pass over the subtable's own header:
        // indexFormat, imageFormat and imageDataOffset.
        const std::uint64_t offsets = array + read_u32(whole, array + 4, "additionalOffsetToIndexSubtable") + 8;
        font.resize(offsets + (indexFormat == 1 ? 8 : 4));
        // Put together by hand because EBLC is table 2 and EBDT table 1 in this font, the reverse
        // of what open_font expects.
        OpenFont f{font_image(font), eblc, table_offset(font, 1)};
        ASSERT_TRUE(load_strike(f.font, f.eblc, 0, f.strike));
        EXPECT_EQ(cell_of(f, 5), x_cell) << "index format " << indexFormat;
        font.pop_back();
        // Only the image of the file is taken anew. The strike loaded from the longer file stays,
        // so the missing byte is first met when the offsets of glyph 5 are read, and the message
        // names that array.
        f.font = font_image(font);
        EXPECT_EQ(failure_of([&] { cell_of(f, 5); }), "offsetArray lies outside the file.") << "index format " << indexFormat;
    }
}

// Array order decides, not the ranges' starts; an inverted range holds nothing.
TEST(Strike, FirstSubtableInArrayOrderCoversAGlyph)
{
    Bytes ebdt = new_ebdt();
    // No glyph satisfies 9 <= g and g <= 6, so this subtable should be passed over. It still takes
    // place 0 in the array, and the other two are therefore found as 1 and 2.
    const IndexSubtable inverted{9, 6, 1, 2, 4, [] { Bytes d; put_u32(d, 0); put_u32(d, 8); return d; }()};
    const IndexSubtable later_start = make_subtable(1, 2, {{6, glyph_y}, {7, glyph_y}, {8, glyph_y}, {9, glyph_y}}, ebdt);
    const IndexSubtable earlier_start = make_subtable(1, 2, {{5, glyph_x}, {6, glyph_x}, {7, glyph_x}, {8, glyph_x}}, ebdt);
    const Bytes font = bitmap_font({{9, 12, -3, {inverted, later_start, earlier_start}}}, ebdt, unicode_cmap({}));
    OpenFont f = open_font(font);
    // Glyphs 6 to 8 lie in both later ranges and go to subtable 1, which comes first in the array
    // although its range starts higher. Glyph 5 is left to subtable 2 and glyph 9 to subtable 1.
    // The values around the ranges, 4 and 10, check both ends.
    const std::vector<std::pair<GlyphId, int>> expected_subtable{
        {no_glyph, -1}, {0, -1}, {4, -1}, {5, 2}, {6, 1}, {8, 1}, {9, 1}, {10, -1}, {0xFFFF, -1}};
    for (const auto& [g, s] : expected_subtable) EXPECT_EQ(find_subtable(f.strike, g), s) << "glyph " << g;
    EXPECT_EQ(cell_of(f, 5), x_cell);
    EXPECT_EQ(cell_of(f, 6), y_cell);
    EXPECT_EQ(cell_of(f, 9), y_cell);
    EXPECT_EQ(cell_of(f, 10), blank_picture(9));
    EXPECT_EQ(cell_of(f, no_glyph), blank_picture(9));
}

TEST(Strike, SubtablesOfTheLoadedStrikeOnly)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable first = make_subtable(1, 2, {{5, glyph_x}}, ebdt);
    const IndexSubtable second = make_subtable(1, 2, {{6, glyph_y}}, ebdt);
    const StrikeFields tall{9, 12, -4, {}};  // H 16
    const Bytes bytes = bitmap_font({{9, 12, -3, {first}}, tall, {9, 12, -3, {second}}}, ebdt, unicode_cmap({}));
    const FontImage font = font_image(bytes);
    const std::uint64_t eblc = table_offset(bytes, 1);
    // One Strike is used for all three loads, so anything an earlier load leaves behind would show
    // in the later lookups.
    Strike strike{};
    ASSERT_TRUE(load_strike(font, eblc, 0, strike));
    EXPECT_EQ(find_subtable(strike, 5), 0);
    // A skipped strike leaves the loaded one as it was.
    EXPECT_FALSE(load_strike(font, eblc, 1, strike));
    EXPECT_EQ(find_subtable(strike, 5), 0);
    EXPECT_EQ(strike.header.cell_height, 15);
    // Loading another strike has to replace the subtables, not add to them: glyph 5 is gone, and
    // glyph 6 is found at 0 because positions start afresh with each strike.
    ASSERT_TRUE(load_strike(font, eblc, 2, strike));
    EXPECT_EQ(find_subtable(strike, 5), -1);
    EXPECT_EQ(find_subtable(strike, 6), 0);
}

// --- strikes, seen from the command line ---

struct FileSize {
    std::string name;
    std::size_t size;
    // Lets EXPECT_EQ compare whole vectors of files, name and size together.
    bool operator==(const FileSize&) const = default;
};

void PrintTo(const FileSize& f, std::ostream* os) { *os << f.name << " (" << f.size << " bytes)"; }

// Leaves out the input font, so what remains is what the tool wrote. The comparison with a row's
// files depends on order, so expected lists have to follow the order list_files gives.
std::vector<FileSize> files_with_sizes(const std::filesystem::path& dir)
{
    std::vector<FileSize> out;
    for (const auto& name : list_files(dir))
        if (name != "f.ttf") out.push_back({name, std::filesystem::file_size(dir / name)});
    return out;
}

// The font's only strike, with '!' mapped to glyph 1.
Bytes one_strike(std::uint8_t widthMax, std::int8_t maxBeforeBL, std::int8_t minAfterBL)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable s = make_subtable(1, 2, {{1, exclamation}}, ebdt);
    return bitmap_font({{widthMax, maxBeforeBL, minAfterBL, {s}}}, ebdt, unicode_cmap({{'!', 1}}));
}

// As one_strike, with a field of the bitmapSizeTable replaced.
Bytes one_strike_patched(std::size_t field, std::uint32_t value)
{
    Bytes font = one_strike(16, 12, -3);
    // The field is a byte offset inside the first strike record: 0 is indexSubTableArrayOffset and
    // 8 the number of subtables. Since the font is otherwise a usable strike of height 15, the
    // outcome depends on the patched value alone.
    patch_u32(font, table_offset(font, 1) + bitmap_size_table_pos(0) + field, value);
    return font;
}

// A location table with numSizes only, last in the file.
Bytes num_sizes_only(std::uint32_t numSizes)
{
    // No strike record follows, whatever the count claims. 0 and 0x80000000, which the tool takes
    // as negative, both end with nothing written and status 0. 0x7FFFFFFF makes it read a first
    // record, and that fails at widthMax.
    Bytes eblc;
    put_u32(eblc, 0x00020000);  // version
    put_u32(eblc, numSizes);    // numSizes
    return build_sfnt(0x00010000, {{"cmap", unicode_cmap({{'!', 1}})}, {"EBDT", new_ebdt()}, {"EBLC", eblc}});
}

// An index format 4 or 5 subtable, last in the file, whose numGlyphs claims
// far more than the array that ends the file; '!' (1) and 'A' (3) are
// listed, '0' (2) is not.
Bytes array_cut_short(int indexFormat)
{
    Bytes ebdt = new_ebdt();
    // Image format 5 has no metrics of its own and takes them from the bigMetrics of index format
    // 5; format 4 is paired with image format 2, which brings its own.
    IndexSubtable s = make_subtable(indexFormat, indexFormat == 4 ? 2 : 5, {{1, exclamation}, {3, exclamation}}, ebdt);
    // The count is the first field in format 4 but follows imageSize and bigMetrics in format 5. A
    // listed glyph is found before the data ends. The unlisted '0' sends the search past the end:
    // it is A cell 0x30 - 0x20 = 16, so 16 cells, 0 to 15, are in the file when the run fails.
    patch_u32(s.data, indexFormat == 4 ? 0 : 12, 0xFFFFFFFF);  // numGlyphs
    return build_sfnt(0x00010000, {{"cmap", unicode_cmap({{'!', 1}, {'0', 2}, {'A', 3}})},
                                   {"EBDT", ebdt},
                                   {"EBLC", build_eblc({{16, 12, -3, {s}}})}});
}

// Five strikes of H 15 (widthMax 5 to 9) with a tall one after the second;
// the strike of widthMax bad_width also holds glyph 2 in a subtable of an
// index format the tool refuses. '!' is glyph 1, 'A' and U+3042 (J cell
// 283) glyph 2 when a_fails, U+3042 alone otherwise.
// U+3042 is J cell 283, in the part of a strike that one thread composes;
// U+5F0C (JIS 0x5021) is J cell 4418, in the part another thread composes.
constexpr std::uint16_t early_j_code = 0x3042;
// The J file holds 94 rows of 94 cells. JIS 0x5021 is row 0x50 - 0x21 = 47 and column 0, so cell
// 47 * 94 = 4418, exactly half of the 8836. U+3042 is JIS 0x2422, row 3 and column 1: 3 * 94 + 1 =
// 283.
constexpr std::uint16_t late_j_code = 0x5F0C;

Bytes five_strikes(int bad_width, bool a_fails, std::uint16_t j_code = early_j_code)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable good = make_subtable(1, 2, {{1, exclamation}}, ebdt);
    // Building the font with index format 9 is harmless until glyph 2 is looked up; the error then
    // belongs to the cell being composed, not to the loading of the strike.
    const IndexSubtable refused = make_subtable(9, 2, {{2, exclamation}}, ebdt);
    const IndexSubtable tall = make_subtable(1, 2, {{1, tall_bar}}, ebdt);
    std::vector<StrikeFields> strikes;
    for (int w = 5; w <= 9; ++w) {
        StrikeFields strike{static_cast<std::uint8_t>(w), 12, -3, {good}};
        // In the other strikes glyph 2 lies in no subtable and gives a blank cell, so one strike
        // fails and the rest are whole. A bad_width of 0 matches none of the widths 5 to 9 and
        // spoils nothing.
        if (w == bad_width) strike.subtables.push_back(refused);
        strikes.push_back(strike);
        if (w == 6) strikes.push_back({16, 12, -4, {tall}});
    }
    std::vector<std::pair<std::uint16_t, std::uint16_t>> codes{{'!', 1}, {j_code, 2}};
    // 'A' is A cell 0x41 - 0x20 = 33, so the failing strike stops with 33 cells in its A file and
    // its J file is not started. Without this mapping the A file is complete and the failure comes
    // at j_code.
    if (a_fails) codes.push_back({'A', 2});
    return bitmap_font(strikes, ebdt, unicode_cmap(codes));
}

std::string writing(const std::string& prefix)
{
    return "Writing " + prefix + "A.bin\nWriting " + prefix + "J.bin\n";
}

// Sizes of complete files: 159 cells of 32 bytes make 5088 and 8836 cells make 282752. A strike
// that fails part way is not listed here; its shorter files are added with plus, cut just before
// the cell that failed.
std::vector<FileSize> strike_files(const std::vector<std::string>& prefixes)
{
    std::vector<FileSize> files;
    for (const auto& p : prefixes) {
        files.push_back({p + "A.bin", 159 * 32});
        files.push_back({p + "J.bin", 8836 * 32});
    }
    return files;
}

std::vector<FileSize> plus(std::vector<FileSize> files, const std::vector<FileSize>& more)
{
    files.insert(files.end(), more.begin(), more.end());
    return files;
}

// Three strikes whose cmap sends j_code to a glyphIdArray entry past the end
// of the file: the first strike to reach it ends the run.
Bytes three_strikes_lookup_outside(std::uint16_t j_code)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable good = make_subtable(1, 2, {{1, exclamation}}, ebdt);
    // The numbers of a segment are its first code, last code, idDelta and idRangeOffset. For '!'
    // the delta is 1 - 33, which wraps to 65504, and 33 + 65504 wraps back to glyph 1. The second
    // segment's 0xFFFE counts from its own place in the table and so points 65534 bytes further
    // on. The last is the closing segment that cmap format 4 requires.
    const Bytes cmap = cmap_table({{3, 1,
                                    cmap_format4({{'!', '!', std::uint16_t(1 - '!'), 0},
                                                  {j_code, j_code, 0, 0xFFFE},
                                                  {0xFFFF, 0xFFFF, 1, 0}}),
                                    std::nullopt}});
    return bitmap_font({{5, 12, -3, {good}}, {6, 12, -3, {good}}, {7, 12, -3, {good}}}, ebdt, cmap);
}

// Height alone does not rule a strike out. The same {16, 12, -4} line is kept, at 4 rows, when its
// glyph is the exclamation mark; here tall_bar really takes up 16 rows.
const std::string tall_passed_over = "  Strike 16x16: cell height 16 is above 15 and its glyphs need 16 rows, passed over\n";

struct StrikeRow {
    const char* name;
    // A function, so the font is built when its row runs and not while the table is initialised at
    // program start.
    std::function<Bytes()> font;
    std::string out;  // after the kind line
    std::string err;
    int status;
    // All that the run leaves beside the font, including partly written files of a strike that
    // failed.
    std::vector<FileSize> files;
};

// The rows below copy these constants while they are initialised. Namespace-scope objects of one
// source file are initialised in the order of their definitions, so these must stay above
// strike_rows.
const std::vector<FileSize> files_16x15 = {{"sbit16x15A.bin", 5088}, {"sbit16x15J.bin", 282752}};
const std::string writing_16x15 = "Writing sbit16x15A.bin\nWriting sbit16x15J.bin\n";

const StrikeRow strike_rows[] = {
    {"h15_kept", [] { return one_strike(16, 12, -3); }, writing_16x15, "", 0, files_16x15},
    // The exclamation's ink spans 4 rows, whatever the strike's line says.
    {"h16_fits_its_glyphs", [] { return one_strike(16, 12, -4); },
     "  Strike 16x16: cell height 16 is above 15; its glyphs fit in 4 rows\nWriting sbit16x 4A.bin\nWriting sbit16x 4J.bin\n",
     "", 0, {{"sbit16x 4A.bin", 5088}, {"sbit16x 4J.bin", 282752}}},
    {"below_baseline_h253_fits_its_glyphs", [] { return one_strike(16, -2, 1); },
     "  Strike 16x253: cell height 253 is above 15; its glyphs fit in 4 rows\nWriting sbit16x 4A.bin\nWriting sbit16x 4J.bin\n",
     "", 0, {{"sbit16x 4A.bin", 5088}, {"sbit16x 4J.bin", 282752}}},
    {"wrapped_h11", [] { return one_strike(16, -120, 125); },
     "Writing sbit16x11A.bin\nWriting sbit16x11J.bin\n", "", 0,
     {{"sbit16x11A.bin", 5088}, {"sbit16x11J.bin", 282752}}},
    {"h0", [] { return one_strike(16, 5, 5); },
     "Writing sbit16x 0A.bin\nWriting sbit16x 0J.bin\n", "", 0,
     {{"sbit16x 0A.bin", 5088}, {"sbit16x 0J.bin", 282752}}},
    {"width_and_height_one_digit", [] { return one_strike(8, 7, -2); },
     "Writing sbit08x 9A.bin\nWriting sbit08x 9J.bin\n", "", 0,
     {{"sbit08x 9A.bin", 5088}, {"sbit08x 9J.bin", 282752}}},
    {"width_255", [] { return one_strike(255, 7, -2); },
     "Writing sbit255x 9A.bin\nWriting sbit255x 9J.bin\n", "", 0,
     {{"sbit255x 9A.bin", 5088}, {"sbit255x 9J.bin", 282752}}},
    {"num_sizes_negative", [] { return num_sizes_only(0x80000000); }, "  Nothing written: no strike of 15 rows or fewer\n",
     "", 0, {}},
    {"num_sizes_0", [] { return num_sizes_only(0); }, "  Nothing written: no strike of 15 rows or fewer\n", "", 0, {}},
    {"records_past_the_end", [] { return num_sizes_only(0x7FFFFFFF); }, "",
     "  Error: widthMax lies outside the file.\n", 1, {}},
    {"tall_strike_between", [] {
         Bytes ebdt = new_ebdt();
         const IndexSubtable s = make_subtable(1, 2, {{1, exclamation}}, ebdt);
         const IndexSubtable tall = make_subtable(1, 2, {{1, tall_bar}}, ebdt);
         return bitmap_font({{8, 7, -2, {s}}, {16, 12, -4, {tall}}, {16, 12, -3, {s}}}, ebdt, unicode_cmap({{'!', 1}}));
     },
     "Writing sbit08x 9A.bin\nWriting sbit08x 9J.bin\n" + tall_passed_over + writing_16x15, "", 0,
     {{"sbit08x 9A.bin", 5088}, {"sbit08x 9J.bin", 282752}, files_16x15[0], files_16x15[1]}},
    {"same_names_twice", [] {
         Bytes ebdt = new_ebdt();
         const IndexSubtable s = make_subtable(1, 2, {{1, exclamation}}, ebdt);
         return bitmap_font({{16, 12, -3, {s}}, {16, 12, -3, {s}}}, ebdt, unicode_cmap({{'!', 1}}));
     },
     writing_16x15 +
         "Writing sbit16x15A.bin\n  (replaced a file this run wrote)\nWriting sbit16x15J.bin\n"
         "  (replaced a file this run wrote)\n",
     "", 0, files_16x15},
    // Byte-aligned images become cells like any other: nothing is printed.
    {"byte_aligned_images", [] {
         Bytes ebdt = new_ebdt();
         const IndexSubtable small = make_subtable(1, 1, {{1, exclamation}}, ebdt);
         const IndexSubtable big = make_subtable(3, 6, {{2, exclamation}}, ebdt);
         return bitmap_font({{16, 12, -3, {small, big}}}, ebdt, unicode_cmap({{'!', 1}, {'A', 2}}));
     }, writing_16x15, "", 0, files_16x15},
    {"no_subtables", [] { return one_strike_patched(8, 0); }, writing_16x15, "", 0, files_16x15},
    {"negative_subtable_count", [] { return one_strike_patched(8, 0x80000000); }, writing_16x15, "", 0, files_16x15},
    // With no subtables there is no array to find.
    {"no_subtables_array_far_away", [] {
         Bytes font = one_strike_patched(8, 0);
         patch_u32(font, table_offset(font, 1) + bitmap_size_table_pos(0), 0xFFFFFFF0);  // indexSubTableArrayOffset
         return font;
     }, writing_16x15, "", 0, files_16x15},
    {"subtable_count_2_31_minus_1", [] { return one_strike_patched(8, 0x7FFFFFFF); }, "",
     "  Error: indexSubTableArray lies outside the file.\n", 1, {}},
    {"array_offset_past_the_end", [] { return one_strike_patched(0, 0xFFFFFFF0); }, "",
     "  Error: indexSubTableArray lies outside the file.\n", 1, {}},
    {"index4_numGlyphs_2_32_minus_1", [] { return array_cut_short(4); }, "Writing sbit16x15A.bin\n",
     "  Error: glyphArray lies outside the file.\n", 1, {{"sbit16x15A.bin", 16 * 32}}},
    {"index5_numGlyphs_2_32_minus_1", [] { return array_cut_short(5); }, "Writing sbit16x15A.bin\n",
     "  Error: glyphIdArray lies outside the file.\n", 1, {{"sbit16x15A.bin", 16 * 32}}},
    // Strikes composed apart from writing, on several threads where there
    // are cores: the failure still comes in its strike's place, after the
    // earlier strikes' files, and no later strike leaves anything.
    {"five_strikes_all_whole", [] { return five_strikes(0, false); },
     writing("sbit05x15") + writing("sbit06x15") + tall_passed_over + writing("sbit07x15") + writing("sbit08x15") +
         writing("sbit09x15"),
     "", 0, strike_files({"sbit05x15", "sbit06x15", "sbit07x15", "sbit08x15", "sbit09x15"})},
    {"fourth_of_five_fails_in_its_j_file", [] { return five_strikes(8, false); },
     writing("sbit05x15") + writing("sbit06x15") + tall_passed_over + writing("sbit07x15") + writing("sbit08x15"),
     "  Error: indexFormat 9 is not supported.\n", 1,
     plus(strike_files({"sbit05x15", "sbit06x15", "sbit07x15"}),
          {{"sbit08x15A.bin", 159 * 32}, {"sbit08x15J.bin", 283 * 32}})},
    {"second_of_five_fails_in_its_a_file", [] { return five_strikes(6, true); },
     writing("sbit05x15") + "Writing sbit06x15A.bin\n", "  Error: indexFormat 9 is not supported.\n", 1,
     plus(strike_files({"sbit05x15"}), {{"sbit06x15A.bin", 33 * 32}})},
    {"fourth_of_five_fails_late_in_its_j_file", [] { return five_strikes(8, false, late_j_code); },
     writing("sbit05x15") + writing("sbit06x15") + tall_passed_over + writing("sbit07x15") + writing("sbit08x15"),
     "  Error: indexFormat 9 is not supported.\n", 1,
     plus(strike_files({"sbit05x15", "sbit06x15", "sbit07x15"}),
          {{"sbit08x15A.bin", 159 * 32}, {"sbit08x15J.bin", 4418 * 32}})},
    {"first_of_five_fails_late_in_its_j_file", [] { return five_strikes(5, false, late_j_code); },
     writing("sbit05x15"), "  Error: indexFormat 9 is not supported.\n", 1,
     {{"sbit05x15A.bin", 159 * 32}, {"sbit05x15J.bin", 4418 * 32}}},
    {"lookup_outside_in_first_of_three", [] { return three_strikes_lookup_outside(early_j_code); },
     writing("sbit05x15"), "  Error: glyphIdArray lies outside the file.\n", 1,
     {{"sbit05x15A.bin", 159 * 32}, {"sbit05x15J.bin", 283 * 32}}},
    {"lookup_outside_late_in_first_of_three", [] { return three_strikes_lookup_outside(late_j_code); },
     writing("sbit05x15"), "  Error: glyphIdArray lies outside the file.\n", 1,
     {{"sbit05x15A.bin", 159 * 32}, {"sbit05x15J.bin", 4418 * 32}}},
    {"last_of_five_fails", [] { return five_strikes(9, true); },
     writing("sbit05x15") + writing("sbit06x15") + tall_passed_over + writing("sbit07x15") + writing("sbit08x15") +
         "Writing sbit09x15A.bin\n",
     "  Error: indexFormat 9 is not supported.\n", 1,
     plus(strike_files({"sbit05x15", "sbit06x15", "sbit07x15", "sbit08x15"}), {{"sbit09x15A.bin", 33 * 32}})},
};

void PrintTo(const StrikeRow& r, std::ostream* os) { *os << r.name; }

class StrikesEndToEnd : public ::testing::TestWithParam<StrikeRow> {};

TEST_P(StrikesEndToEnd, WritesTheFilesOfUsableStrikes)
{
    const StrikeRow& row = GetParam();
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", row.font());
    const ToolRun run = run_ttf2kelmu({"f.ttf"}, dir.path());
    // The kind line is printed even in rows that end with an error, so it is added here and left
    // out of the table.
    EXPECT_EQ(run.out, "  Microsoft TrueType/OpenType\n" + row.out);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.status, row.status);
    // Compares the whole directory, so a file left by a strike after the failing one would be
    // noticed as well as a missing one.
    EXPECT_EQ(files_with_sizes(dir.path()), row.files);
}

// Where the system will not start the workers, or only one of them, the
// strikes are composed on fewer threads or none, and the run is the same.
#ifdef KELMU_FAIL_THREAD_START
// Runs the tool on dir's f.ttf with the thread library preloaded and its
// setting variable set to value.
ToolRun run_with_thread_library(const std::filesystem::path& dir, const char* variable, const std::string& value)
{
    // The loader reads LD_PRELOAD when a program starts, so the tool gets the library while this
    // test process stays as it is. Both variables are removed again after the run, or later tests
    // would start the tool with them too.
    setenv("LD_PRELOAD", KELMU_FAIL_THREAD_START, 1);
    setenv(variable, value.c_str(), 1);
    const ToolRun run = run_ttf2kelmu({"f.ttf"}, dir);
    unsetenv("LD_PRELOAD");
    unsetenv(variable);
    return run;
}
#endif

TEST(ThreadStart, RefusedThreadsLeaveTheRunAsItIs)
{
#ifndef KELMU_FAIL_THREAD_START
    GTEST_SKIP() << "no thread-refusing library in this build";
#else
    // One run that succeeds, one that fails at a subtable and one that fails in the character map:
    // the order of messages and files has to be the same in each when workers are missing.
    for (const char* name : {"five_strikes_all_whole", "fourth_of_five_fails_in_its_j_file",
                             "lookup_outside_in_first_of_three"}) {
        // The names must be spelled as in strike_rows, since the row found is used directly. They
        // are compared as strings because == on two char pointers would compare addresses.
        const StrikeRow& row = *std::find_if(std::begin(strike_rows), std::end(strike_rows),
                                             [&](const StrikeRow& r) { return std::string(r.name) == name; });
        // With "0" no worker starts at all, with "1" one of the two does, which leaves part of the
        // work without its thread.
        for (const char* allowed : {"0", "1"}) {
            ScratchDir dir;
            write_file_bytes(dir.path() / "f.ttf", row.font());
            const ToolRun run = run_with_thread_library(dir.path(), "KELMU_THREADS_ALLOWED", allowed);
            EXPECT_EQ(run.out, "  Microsoft TrueType/OpenType\n" + row.out) << name << ", threads allowed " << allowed;
            EXPECT_EQ(run.err, row.err) << name << ", threads allowed " << allowed;
            EXPECT_EQ(run.status, row.status) << name << ", threads allowed " << allowed;
            EXPECT_EQ(files_with_sizes(dir.path()), row.files) << name << ", threads allowed " << allowed;
        }
    }
#endif
}

// Threads are asked for only where there are two usable strikes or more and
// more than one core: one for each core but the writer's, and no more than
// one for each strike taken on past the first. On a machine busy with other
// work no more than two (fewer only where those bounds say so).
TEST(ThreadStart, BoundByTheCoresTheStrikesAndTheLoad)
{
#ifndef KELMU_FAIL_THREAD_START
    GTEST_SKIP() << "no thread-recording library in this build";
#else
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const int cores = CPU_COUNT(&all);
    if (cores < 2) GTEST_SKIP() << "one core only";
    // The first n cores of those this process may run on.
    const auto first_cores = [&](int n) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int cpu = 0; cpu < CPU_SETSIZE && n > 0; ++cpu)
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &some);
                --n;
            }
        return some;
    };
    // Twenty usable strikes: more than the cores of most machines.
    Bytes ebdt = new_ebdt();
    const IndexSubtable good = make_subtable(1, 2, {{1, exclamation}}, ebdt);
    std::vector<StrikeFields> twenty;
    for (int w = 5; w < 25; ++w) twenty.push_back({static_cast<std::uint8_t>(w), 12, -3, {good}});
    const Bytes twenty_strikes = bitmap_font(twenty, ebdt, unicode_cmap({{'!', 1}}));
    struct Case {
        const char* name;
        Bytes font;
        int strikes;  // taken on: those with files, and tall ones measured
        int cores;
        int load;     // the machine's other work, in busy cores
    };
    const int busy = 1000;
    std::vector<Case> cases{
        {"one usable strike", one_strike(16, 12, -3), 1, cores, 0},
        {"one usable strike beside a tall one", bitmap_font({{16, 12, -4, {}}, {16, 12, -3, {}}}, new_ebdt(),
                                                             unicode_cmap({{'!', 1}})), 1, cores, 0},
        {"five strikes and a tall one", five_strikes(0, false), 6, cores, 0},
        {"five strikes and a tall one on one core", five_strikes(0, false), 6, 1, 0},
        {"twenty strikes", twenty_strikes, 20, cores, 0},
        {"twenty strikes on a busy machine", twenty_strikes, 20, cores, busy},
        {"five strikes and a tall one on a busy machine", five_strikes(0, false), 6, cores, busy},
    };
    for (int n = 2; n <= std::min(cores, 4); ++n) cases.push_back({"twenty strikes on a few cores", twenty_strikes, 20, n, 0});
    for (const Case& c : cases) {
        ScratchDir dir;
        write_file_bytes(dir.path() / "f.ttf", c.font);
        const std::string log = (dir.path() / "threads.log").string();
        const cpu_set_t some = first_cores(c.cores);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        setenv("KELMU_REPORTED_LOAD", std::to_string(c.load).c_str(), 1);
        const ToolRun run = run_with_thread_library(dir.path(), "KELMU_THREAD_LOG", log);
        unsetenv("KELMU_REPORTED_LOAD");
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
        EXPECT_EQ(run.status, 0) << c.name;
        const Bytes lines = std::filesystem::exists(log) ? read_file_bytes(log) : Bytes{};
        // A tall strike measured first leaves one strike to write: no threads.
        int expected = c.strikes < 2 ? 0 : std::min(c.cores - 1, c.strikes - 1);
        if (c.load > 0) expected = std::min(expected, 2);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), expected) << c.name << " on " << c.cores << " cores";
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Strike, StrikesEndToEnd, ::testing::ValuesIn(strike_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// Every cell of a file, with cell 1 ('!' in the A file) as given.
void expect_cells(const Bytes& file, std::size_t count, int widthMax, const std::optional<Picture>& cell_1)
{
    // The loop reads 32 * count bytes, so a file of another size must stop it. The assertion
    // leaves this helper only; the calling test goes on.
    ASSERT_EQ(file.size(), 32 * count);
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(picture_of(file.data() + 32 * i), i == 1 && cell_1 ? *cell_1 : blank_picture(widthMax))
            << "cell " << i;
}

TEST(StrikeCellsEndToEnd, StrikeWithoutSubtablesGivesBlankCells)
{
    // 0x80000000 is negative when taken as a signed number and must act like 0. '!' is still
    // mapped to glyph 1 in this font, but with no subtable to hold the glyph its cell is blank
    // like the rest.
    for (std::uint32_t count : {0u, 0x80000000u}) {
        ScratchDir dir;
        write_file_bytes(dir.path() / "f.ttf", one_strike_patched(8, count));
        ASSERT_EQ(run_ttf2kelmu({"f.ttf"}, dir.path()).status, 0);
        expect_cells(read_file_bytes(dir.path() / "sbit16x15A.bin"), 159, 16, std::nullopt);
        expect_cells(read_file_bytes(dir.path() / "sbit16x15J.bin"), 8836, 16, std::nullopt);
    }
}

TEST(StrikeCellsEndToEnd, LaterStrikeOfTheSameNameWins)
{
    Bytes ebdt = new_ebdt();
    const IndexSubtable with = make_subtable(1, 2, {{1, exclamation}}, ebdt);
    // Holds glyph 2 and not glyph 1, so '!' is blank in the second strike. A blank cell 1 in the
    // file therefore proves that the second strike overwrote the first.
    const IndexSubtable without = make_subtable(1, 2, {{2, exclamation}}, ebdt);
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf",
                     bitmap_font({{16, 12, -3, {with}}, {16, 12, -3, {without}}}, ebdt, unicode_cmap({{'!', 1}})));
    ASSERT_EQ(run_ttf2kelmu({"f.ttf"}, dir.path()).status, 0);
    expect_cells(read_file_bytes(dir.path() / "sbit16x15A.bin"), 159, 16, std::nullopt);
}

TEST(StrikeCellsEndToEnd, ArrayCutShortKeepsTheCellsBefore)
{
    for (int format : {4, 5}) {
        ScratchDir dir;
        write_file_bytes(dir.path() / "f.ttf", array_cut_short(format));
        ASSERT_EQ(run_ttf2kelmu({"f.ttf"}, dir.path()).status, 1);
        // Cell 1 has its picture because '!' is listed ahead of the missing data, so the cells
        // composed before the failure reach the file intact.
        expect_cells(read_file_bytes(dir.path() / "sbit16x15A.bin"), 16, 16, exclamation_cell);
    }
}

// --- the quick lookups against the scans they replace ---

int scan_for_subtable(const Strike& strike, GlyphId g)
{
    // The plain form of the rule that find_subtable must keep: the first range in array order that
    // holds g. Inverted ranges need no check of their own, as no g can pass both comparisons.
    for (std::size_t i = 0; i < strike.subtables.size(); ++i)
        if (strike.subtables[i].firstGlyphIndex <= g && g <= strike.subtables[i].lastGlyphIndex)
            return static_cast<int>(i);
    return -1;
}

// The image offset (from imageDataOffset) that a scan from the array's start
// finds for g in an index format 4 or 5 subtable, reading each entry as it
// goes.
std::optional<std::uint64_t> scan_for_image(const FontImage& font, std::uint64_t pos, int indexFormat, GlyphId g)
{
    if (indexFormat == 4) {
        const std::uint32_t numGlyphs = read_u32(font, pos + 8, "numGlyphs");
        // There is no listing before the first pair, and these values make sure none is found:
        // even for g = 0xFFFF, no 16-bit offset less 0xFFFF is above 0.
        int previous_glyph = 0xFFFF, previous_offset = 0xFFFF;
        // Reads numGlyphs + 1 pairs, the closing one included. The index has 64 bits because a
        // count of 0xFFFFFFFF would keep a 32-bit one from ever passing the limit. With such
        // counts the loop ends when g is found or when a read outside the file fails.
        for (std::uint64_t i = 0; i <= numGlyphs; ++i) {
            const int glyph = read_u16(font, pos + 12 + 4 * i, "glyphArray");
            const int offset = read_u16(font, pos + 12 + 4 * i + 2, "glyphArray");
            // The pair just read only gives the size of the one before it, so the closing pair
            // can't be returned. A duplicate with size 0 or less is passed over and the scan goes
            // on to the next.
            if (previous_glyph == g && offset - previous_offset > 0) return previous_offset;
            previous_glyph = glyph;
            previous_offset = offset;
        }
        return std::nullopt;
    }
    const std::uint32_t imageSize = read_u32(font, pos + 8, "imageSize");
    const std::uint32_t numGlyphs = read_u32(font, pos + 20, "numGlyphs");
    // The first position wins, as in the duplicate cases above. In a list cut short, a glyph found
    // earlier is returned without touching the missing part.
    for (std::uint64_t p = 0; p < numGlyphs; ++p)
        if (read_u16(font, pos + 24 + 2 * p, "glyphIdArray") == g) return std::uint64_t(imageSize) * p;
    return std::nullopt;
}

// The cell the described scans give for g, through the cell encoder, or the
// failure they end in.
std::string scanned_cell(const FontImage& font, std::uint64_t ebdt, Strike& strike, GlyphId g)
{
    // Both outcomes come back as text. A finished cell is thrown as a Failure that starts with
    // "cell ", a real error keeps its own message, and so one string comparison covers equal cells
    // and equal errors alike.
    std::string result = failure_of([&] {
        const int i = scan_for_subtable(strike, g);
        Bytes cell;
        if (i < 0) {
            cell = written_by([&](Cell& c) { compose_blank_cell(c, strike); });
        } else {
            const SubtableRef& s = strike.subtables[static_cast<std::size_t>(i)];
            const int indexFormat = read_u16(font, s.subtable_pos, "indexFormat");
            const auto offset = scan_for_image(font, s.subtable_pos, indexFormat, g);
            if (!offset) {
                cell = written_by([&](Cell& c) { compose_blank_cell(c, strike); });
            } else {
                GlyphImage image{};
                image.bitmap_data = ebdt;
                image.imageFormat = read_u16(font, s.subtable_pos + 2, "imageFormat");
                image.indexFormat = indexFormat;
                // Counts from the start of EBDT, whose place in the file is kept apart in
                // bitmap_data. The scan's result counts from imageDataOffset, so that has to be
                // added first.
                image.image_offset = read_u32(font, s.subtable_pos + 4, "imageDataOffset") + *offset;
                cell = written_by([&](Cell& c) { compose_glyph_cell(c, font, image, strike); });
            }
        }
        throw Failure{"cell " + ::testing::PrintToString(cell)};
    });
    return result;
}

// The same text form as scanned_cell, but from the lookup under test. Any difference between the
// two strings is a difference in the cell or in the error.
std::string written_cell(const FontImage& font, std::uint64_t ebdt, Strike& strike, GlyphId g)
{
    return failure_of([&] {
        const Bytes cell = written_by([&](Cell& c) { compose_code_cell(c, font, strike, ebdt, g); });
        throw Failure{"cell " + ::testing::PrintToString(cell)};
    });
}

// How the glyphs of a subtable are listed: rising without repeats, shuffled without repeats, or
// just as drawn, where repeats may occur in any order.
enum class Listing { sorted, unsorted, duplicates };

constexpr int glyph_count = 160;
constexpr int image_slots = 24;

// Many overlapping format 4 and 5 subtables over glyph_count glyphs; their
// images are 4 x 4 glyphs of image format 2 in 8-byte slots from EBDT offset
// 4. With cut, the last subtable's numGlyphs claims more than the file holds.
Bytes many_subtables(Listing listing, unsigned seed, bool cut)
{
    // A given seed repeats the same font with the same standard library, which makes a failing
    // seed worth printing. Both bounds of pick are included.
    std::mt19937 random(seed);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    Bytes ebdt = new_ebdt();
    for (int k = 0; k < image_slots; ++k) {
        Glyph g{{"....", "....", "....", "...."}, pick(-1, 3), pick(1, 8), pick(1, 16)};
        for (auto& row : g.rows)
            for (char& c : row) c = pick(0, 1) ? '#' : '.';
        // 16 pixels take 2 bytes after the 5 of metrics, one more than the small glyphs above, so
        // a single byte fills the 8-byte slot.
        put_bytes(ebdt, glyph_image(2, g));  // 7 bytes
        put_u8(ebdt, 0);                     // to the next slot
    }
    std::vector<IndexSubtable> subtables;
    for (int n = 0; n < 40; ++n) {
        // A cut subtable is the only one over its glyphs, so that some of them
        // reach the end of its array.
        const bool cut_here = cut && n == 39;
        // The cut subtable covers glyphs 160 to 169, while the other ranges stop at 159 at the
        // latest. No earlier subtable can therefore answer for its glyphs.
        const int first = cut_here ? glyph_count : pick(3, glyph_count - 1);
        const int last = cut_here ? glyph_count + 9
                         : pick(0, 5) == 0 ? first - pick(1, 3)  // an inverted range
                                           : std::min(glyph_count - 1, first + pick(0, 30));
        // A format 5 list of at most 23 glyphs has 22 as its last position, which stays within the
        // 24 images. The cut list has at most 6 entries for 10 glyphs, so at least 4 glyphs are
        // unlisted and run into the end of the file.
        const int count = cut_here ? 6 : pick(1, image_slots - 1);
        std::vector<int> glyphs;
        // Listings stray a little outside the range: no scan may take them.
        for (int i = 0; i < count; ++i) glyphs.push_back(pick(first - 2, std::max(first, last) + 2));
        // std::unique removes neighbours only, so the list is sorted first and shuffled afterwards
        // where that is wanted. Fewer glyphs than count may remain, which is why numGlyphs is
        // taken from the size of the list.
        if (listing != Listing::duplicates) {
            std::sort(glyphs.begin(), glyphs.end());
            glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
            if (listing == Listing::unsorted) std::shuffle(glyphs.begin(), glyphs.end(), random);
        }
        const bool format4 = pick(0, 1) == 0;
        IndexSubtable s{static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last),
                        static_cast<std::uint16_t>(format4 ? 4 : 5), 2, 4, {}};
        if (format4) {
            put_u32(s.data, static_cast<std::uint32_t>(glyphs.size()));  // numGlyphs
            for (int g : glyphs) {
                put_u16(s.data, static_cast<unsigned>(g));               // glyphArray[i].glyphID
                // Offsets are drawn freely, so a listing can have a size that is zero or negative.
                // This makes the lookup pass over listings in the random fonts too.
                put_u16(s.data, 8 * static_cast<unsigned>(pick(0, image_slots - 1)));  // glyphArray[i].offset
            }
            put_u16(s.data, 0);                                          // closing glyphID
            put_u16(s.data, 8 * static_cast<unsigned>(pick(0, image_slots - 1)));      // closing offset
        } else {
            put_u32(s.data, 8);                                          // imageSize
            put_bytes(s.data, big_metrics(glyph_x));                     // bigMetrics
            put_u32(s.data, static_cast<std::uint32_t>(glyphs.size()));  // numGlyphs
            for (int g : glyphs) put_u16(s.data, static_cast<unsigned>(g));  // glyphIdArray[i]
            pad_to_4(s.data);
        }
        subtables.push_back(s);
    }
    // Patched after the loop so that the data itself stays short. The location table is the last
    // in the file and this subtable its last, so the entries claimed beyond the list are not there
    // to read.
    if (cut) patch_u32(subtables.back().data, subtables.back().indexFormat == 4 ? 0 : 12, 0xFFFFFFF0);  // numGlyphs
    return build_sfnt(0x00010000, {{"cmap", unicode_cmap({})}, {"EBDT", ebdt},
                                   {"EBLC", build_eblc({{9, 12, -3, subtables}})}});
}

struct ScanCase {
    const char* name;
    Listing listing;
    bool cut;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class QuickLookup : public ::testing::TestWithParam<ScanCase> {};

TEST_P(QuickLookup, GivesTheCellsOfTheScans)
{
    const ScanCase& c = GetParam();
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const Bytes bytes = many_subtables(c.listing, seed, c.cut);
        const FontImage font = font_image(bytes);
        const std::uint64_t ebdt = table_offset(bytes, 1);
        Strike strike{};
        ASSERT_TRUE(load_strike(font, table_offset(bytes, 2), 0, strike));
        std::vector<GlyphId> order;
        // Starts below the first glyph and runs to 171, past the end of the cut range at 169, so
        // glyphs without a subtable are asked for on both sides.
        for (GlyphId g = -1; g < glyph_count + 12; ++g) order.push_back(g);
        std::vector<GlyphId> shuffled = order;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
        const std::string blank =
            "cell " + ::testing::PrintToString(written_by([&](Cell& c) { compose_blank_cell(c, strike); }));
        // Both counts are taken from the scans and not from the lookup under test. They show that
        // the random fonts contain enough to compare, so a run of nothing but blank cells would
        // not pass.
        int located = 0, failed = 0;
        // Twice, so answers do not depend on which glyph was asked first.
        for (const auto* glyphs : {&shuffled, &order}) {
            for (GlyphId g : *glyphs) {
                EXPECT_EQ(find_subtable(strike, g), scan_for_subtable(strike, g)) << "seed " << seed << " glyph " << g;
                const std::string expected = scanned_cell(font, ebdt, strike, g);
                EXPECT_EQ(written_cell(font, ebdt, strike, g), expected) << "seed " << seed << " glyph " << g;
                // rfind with position 0 tests whether the text starts with "cell ", which tells a
                // finished cell from an error message. Blank cells are left out of located,
                // because a lookup that finds nothing gives them too.
                located += expected.rfind("cell ", 0) == 0 && expected != blank;
                failed += expected.rfind("cell ", 0) != 0;
            }
        }
        // The fonts exercise both outcomes, and failures only when cut.
        EXPECT_GT(located, 20) << "seed " << seed;
        if (c.cut) EXPECT_GT(failed, 0) << "seed " << seed;
        else EXPECT_EQ(failed, 0) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Strike, QuickLookup,
                         ::testing::Values(ScanCase{"sorted", Listing::sorted, false},
                                           ScanCase{"unsorted", Listing::unsorted, false},
                                           ScanCase{"duplicates", Listing::duplicates, false},
                                           ScanCase{"sorted_cut_short", Listing::sorted, true},
                                           ScanCase{"duplicates_cut_short", Listing::duplicates, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
