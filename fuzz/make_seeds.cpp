// Writes the seed corpus: small builder fonts that reach every index and
// image format, deep pixels and composites, name and cmap variants, several
// strikes, collections and hostile counts, X11 and FONTX2 fonts in each of
// their forms, plus the sample font cut down to the tables the tool reads.
//
//   make_seeds OUT_DIR [sample.ttf]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "font_builder.h"
#include "fontx_builder.h"
#include "x11_builder.h"

namespace {

std::filesystem::path out_dir;
int written = 0;

void write_seed(const std::string& name, const Bytes& font)
{
    std::ofstream out(out_dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
    if (!out) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", name.c_str());
        std::exit(1);
    }
    ++written;
}

// Glyph 1 is 'A', 2 'B', 3 U+3042 (JIS 0x24 0x22), 4 U+FF76 (byte 0xB6).
Bytes seed_cmap() { return unicode_cmap({{0x41, 1}, {0x42, 2}, {0x3042, 3}, {0xFF76, 4}}); }

// Equal sizes, so that index formats 2 and 5 (one imageSize) can hold them.
const Glyph glyph_a{{"..#..", ".#.#.", "#...#", "#####", "#...#", "#...#", "#...#"}, 0, 7, 6};
const Glyph glyph_b{{"####.", "#...#", "####.", "#...#", "#...#", "#...#", "####."}, 1, 7, 6};
const Glyph glyph_ka{{"..#..", "#####", "..#.#", ".#..#", ".#..#", "#..#."}, 0, 6, 6};
const Glyph glyph_wide{{"############", "#..........#", "#.########.#", "#..........#",
                        "############", "#....##....#", "#....##....#", "############",
                        "#..........#", "############"},
                       2, 9, 14};

std::vector<GlyphEntry> entries_for(int indexFormat)
{
    switch (indexFormat) {
    case 2: return {{1, glyph_a}, {2, glyph_b}};
    case 5: return {{1, glyph_a}, {3, glyph_b}, {4, glyph_ka}};
    case 4: return {{1, glyph_a}, {3, glyph_wide}, {4, glyph_ka}};
    default: return {{1, glyph_a}, {2, std::nullopt}, {3, glyph_wide}, {4, glyph_ka}};
    }
}

StrikeFields one_subtable_strike(int indexFormat, int imageFormat, Bytes& ebdt)
{
    return {16, 12, -3, {make_subtable(indexFormat, imageFormat, entries_for(indexFormat), ebdt)}};
}

Bytes simple_font(int indexFormat, int imageFormat, const Bytes& cmap,
                  const std::optional<Bytes>& name = std::nullopt)
{
    Bytes ebdt = new_ebdt();
    StrikeFields strike = one_subtable_strike(indexFormat, imageFormat, ebdt);
    return bitmap_font({strike}, ebdt, cmap, name);
}

// build_eblc puts the only strike's only subtable header here.
constexpr std::size_t lone_subtable_pos = 8 + 48 + 8;

void format_seeds()
{
    for (int indexFormat = 1; indexFormat <= 5; ++indexFormat)
        for (int imageFormat : {1, 2, 5, 6, 7})
            write_seed("index" + std::to_string(indexFormat) + "-image" + std::to_string(imageFormat),
                       simple_font(indexFormat, imageFormat, seed_cmap()));
}

void name_seeds()
{
    write_seed("name-windows-postscript",
               simple_font(1, 2, seed_cmap(), name_table({{3, 1, 0x409, 6, utf16be("SeedPS-Bold")}})));
    write_seed("name-mac-full-odd-chars",
               simple_font(3, 7, seed_cmap(),
                           name_table({{1, 0, 0, 1, ascii("Family")},
                                       {1, 0, 0, 4, ascii("Seed Full/Name:*?\"<>|.x")}})));
    write_seed("name-empty-then-full",
               simple_font(2, 5, seed_cmap(),
                           name_table({{3, 1, 0x409, 6, {}}, {3, 1, 0x411, 4, utf16be("Zen")}})));
    write_seed("name-no-records", simple_font(4, 2, seed_cmap(), name_table({})));
    write_seed("name-long", simple_font(5, 5, seed_cmap(),
                                        name_table({{1, 0, 0, 6, ascii(std::string(400, 'N'))}})));
    Bytes name = name_table({{3, 1, 0x409, 6, utf16be("Cut")}});
    patch_u16(name, 6 + 10, 0xFFF0);  // first record's offset, past the storage
    write_seed("name-offset-outside", simple_font(1, 2, seed_cmap(), name));
}

void cmap_seeds()
{
    // Segment 0 of 2 reaches glyphIdArray[0] with idRangeOffset 4.
    Bytes ranged = cmap_table({{3, 1,
                                cmap_format4({{0x41, 0x43, 0, 4}, {0xFFFF, 0xFFFF, 1, 0}}, {1, 0, 3}),
                                std::nullopt}});
    write_seed("cmap-glyph-id-array", simple_font(1, 2, ranged));
    Bytes two_records = cmap_table({{1, 0, cmap_format4_for({{0x41, 2}}), std::nullopt},
                                    {3, 1, cmap_format4_for({{0x41, 1}, {0x3042, 3}}), std::nullopt}});
    write_seed("cmap-mac-then-windows", simple_font(3, 2, two_records));
    write_seed("cmap-no-unicode",
               simple_font(1, 2, cmap_table({{3, 0, cmap_format4_for({{0x41, 1}}), std::nullopt}})));
    write_seed("cmap-format6", simple_font(1, 2, cmap_table({{3, 1, cmap_format6(0x41, 1), std::nullopt}})));
    Bytes unordered = cmap_table({{3, 1,
                                   cmap_format4({{0x3042, 0x3042, static_cast<std::uint16_t>(3 - 0x3042), 0},
                                                 {0x41, 0x42, static_cast<std::uint16_t>(1 - 0x41), 0},
                                                 {0xFFFF, 0xFFFF, 1, 0}}),
                                   std::nullopt}});
    write_seed("cmap-segments-unordered", simple_font(4, 7, unordered));
    Bytes wide_range = cmap_table({{3, 1,
                                    cmap_format4({{0x20, 0xFFFE, static_cast<std::uint16_t>(1 - 0x20), 0},
                                                  {0xFFFF, 0xFFFF, 1, 0}}),
                                    std::nullopt}});
    write_seed("cmap-every-code", simple_font(1, 5, wide_range));
    Bytes outside = cmap_table({{3, 1,
                                 cmap_format4({{0x41, 0x43, 0, 0x7FF0}, {0xFFFF, 0xFFFF, 1, 0}}),
                                 std::nullopt}});
    write_seed("cmap-id-range-offset-outside", simple_font(1, 2, outside));
    Bytes record_outside = cmap_table({{3, 1, cmap_format4_for({{0x41, 1}}), 0xFFFFFF00}});
    write_seed("cmap-subtable-outside", simple_font(1, 2, record_outside));
}

void strike_seeds()
{
    Bytes ebdt = new_ebdt();
    StrikeFields tall = one_subtable_strike(2, 5, ebdt);
    tall.minAfterBL = -4;  // H 16: skipped
    StrikeFields wrapped = one_subtable_strike(1, 2, ebdt);
    wrapped.maxBeforeBL = -120;  // with minAfterBL 125, H 11
    wrapped.minAfterBL = 125;
    StrikeFields flat = one_subtable_strike(3, 7, ebdt);
    flat.maxBeforeBL = 5;  // H 0
    flat.minAfterBL = 5;
    StrikeFields empty{8, 7, -2, {}};
    StrikeFields again = one_subtable_strike(5, 5, ebdt);
    write_seed("strikes-several",
               bitmap_font({one_subtable_strike(1, 2, ebdt), tall, wrapped, flat, empty, again}, ebdt,
                           seed_cmap()));

    Bytes ebdt2 = new_ebdt();
    StrikeFields overlapping{12, 10, -2,
                           {make_subtable(1, 2, {{1, glyph_a}, {2, glyph_b}}, ebdt2),
                            make_subtable(4, 7, {{1, glyph_ka}, {3, glyph_wide}}, ebdt2),
                            make_subtable(2, 5, {{3, glyph_a}, {4, glyph_b}}, ebdt2),
                            make_subtable(3, 1, {{4, glyph_ka}}, ebdt2)}};
    write_seed("strike-overlapping-subtables", bitmap_font({overlapping}, ebdt2, seed_cmap()));

    Bytes ebdt3 = new_ebdt();
    Glyph too_wide{{std::string(20, '#'), std::string(20, '.'), std::string(20, '#')}, -3, 20, 21};
    Glyph too_tall{std::vector<std::string>(18, "#.#."), 16, 14, 4};
    Glyph no_rows{{}, 0, 0, 3};
    Glyph zero_width{{"", ""}, 0, 2, 1};
    StrikeFields odd{16, 12, -3,
                   {make_subtable(1, 2,
                                  {{1, too_wide}, {2, too_tall}, {3, no_rows}, {4, zero_width}},
                                  ebdt3)}};
    write_seed("glyphs-that-do-not-fit", bitmap_font({odd}, ebdt3, seed_cmap()));
}

void container_seeds()
{
    Bytes ebdt = new_ebdt();
    StrikeFields strike = one_subtable_strike(1, 2, ebdt);
    const Bytes eblc = build_eblc({strike});
    write_seed("apple-bloc-bdat", build_sfnt(0x74727565, {{"cmap", seed_cmap()}, {"bloc", eblc}, {"bdat", ebdt}}));
    write_seed("mixed-ebdt-bloc", build_sfnt(0x00010000, {{"bloc", eblc}, {"EBDT", ebdt}, {"cmap", seed_cmap()}}));
    write_seed("collection", build_sfnt(0x74746366, {{"cmap", seed_cmap()}}));
    write_seed("cff-outlines", build_sfnt(0x4F54544F, {{"cmap", seed_cmap()}}));
    write_seed("no-tables", build_sfnt(0x00010000, {}));
    write_seed("no-cmap", build_sfnt(0x00010000, {{"EBLC", eblc}, {"EBDT", ebdt}}));
    Bytes outside = bitmap_font({strike}, ebdt, seed_cmap());
    patch_u32(outside, table_record_pos(1) + 8, 0xFFFFFFF0);  // EBLC record's offset
    write_seed("table-offset-outside", outside);
}

// Counts that claim far more than the file holds: each must end with one
// line, quickly, allocating no more than the file's size allows.
void hostile_seeds()
{
    auto patched = [](int indexFormat, int imageFormat, std::size_t eblc_field, std::uint32_t value) {
        Bytes font = simple_font(indexFormat, imageFormat, seed_cmap());
        patch_u32(font, table_offset(font, 1) + eblc_field, value);
        return font;
    };
    write_seed("hostile-numSizes-max", patched(1, 2, 4, 0x7FFFFFFF));
    write_seed("hostile-numSizes-negative", patched(1, 2, 4, 0x80000000));
    write_seed("hostile-numberOfIndexSubTables-max",
               patched(1, 2, bitmap_size_table_pos(0) + 8, 0x7FFFFFFF));
    write_seed("hostile-indexSubTableArrayOffset-outside",
               patched(1, 2, bitmap_size_table_pos(0), 0xFFFFFFF8));
    write_seed("hostile-index4-numGlyphs-max", patched(4, 2, lone_subtable_pos + 8, 0xFFFFFFFF));
    write_seed("hostile-index5-numGlyphs-max", patched(5, 5, lone_subtable_pos + 20, 0xFFFFFFFF));
    write_seed("hostile-index2-imageSize-max", patched(2, 5, lone_subtable_pos + 8, 0xFFFFFFFF));
    write_seed("hostile-imageDataOffset-max", patched(1, 2, lone_subtable_pos + 4, 0xFFFFFFFF));
    write_seed("hostile-indexFormat-6", [&] {
        Bytes font = simple_font(1, 2, seed_cmap());
        patch_u16(font, table_offset(font, 1) + lone_subtable_pos, 6);
        return font;
    }());
    write_seed("hostile-imageFormat-3", [&] {
        Bytes font = simple_font(1, 2, seed_cmap());
        patch_u16(font, table_offset(font, 1) + lone_subtable_pos + 2, 3);
        return font;
    }());
    // A range over every glyph with an offsetArray of five entries.
    Bytes font = simple_font(1, 2, unicode_cmap({{0x41, 1}, {0x42, 0xFFFE}}));
    patch_u16(font, table_offset(font, 1) + 8 + 48 + 2, 0xFFFF);  // lastGlyphIndex
    write_seed("hostile-index1-range-past-offsets", font);
}

// A 10 x 3 glyph whose rows cross byte boundaries at every depth, with pixels
// just below and at half intensity.
Glyph deep_glyph(int depth)
{
    Glyph g{{"#-.....-.+", ".+.#+#+.#-", "++-....-#+"}, 1, 5, 11};
    g.depth = depth;
    return g;
}

// Every simple image format once at the depth, the last glyph clipped by the
// cell's right edge.
void depth_seeds()
{
    for (int depth : {2, 4, 8}) {
        Bytes ebdt = new_ebdt();
        Glyph clipped = deep_glyph(depth);
        clipped.bearingX = 10;
        StrikeFields strike{12, 12, -3,
                          {make_subtable(1, 1, {{1, deep_glyph(depth)}}, ebdt),
                           make_subtable(3, 2, {{2, deep_glyph(depth)}, {3, std::nullopt}}, ebdt),
                           make_subtable(2, 5, {{4, deep_glyph(depth)}}, ebdt),
                           make_subtable(4, 6, {{5, deep_glyph(depth)}}, ebdt),
                           make_subtable(1, 7, {{6, clipped}}, ebdt)}};
        strike.bitDepth = static_cast<std::uint8_t>(depth);
        write_seed("depth" + std::to_string(depth) + "-images",
                   bitmap_font({strike}, ebdt,
                               unicode_cmap({{0x41, 1}, {0x42, 2}, {0x43, 3}, {0x44, 4}, {0x45, 5}, {0x46, 6}})));
    }
}

Glyph composite(std::vector<Component> components, int bearingX = 1, int bearingY = 9)
{
    Glyph g{std::vector<std::string>(6, std::string(8, '.')), bearingX, bearingY, 9};
    g.components = std::move(components);
    return g;
}

// Glyphs 1 and 2 are simple; 3 (format 8) places both, 4 (format 9) places 3
// and 1 again, 5 (format 8) places 4 past the cell's edges, 6 contains itself
// through 7, and 8 names a glyph no subtable holds.
StrikeFields composite_strike(Bytes& ebdt, std::uint8_t bitDepth)
{
    Glyph square{{"##", "##"}, 5, 9, 7};
    Glyph deep_square = square;
    deep_square.depth = bitDepth;
    Glyph dots{{"#.#"}, 6, 2, 4};
    dots.depth = bitDepth;
    return {9, 12, -3,
            {make_subtable(1, 2, {{1, bitDepth == 1 ? square : deep_square}}, ebdt),
             make_subtable(2, 5, {{2, dots}}, ebdt),
             make_subtable(1, 8, {{3, composite({{1, 0, 0}, {2, 3, 2}})}}, ebdt),
             make_subtable(4, 9, {{4, composite({{3, 1, 1}, {1, -2, 5}})}}, ebdt),
             make_subtable(3, 8,
                           {{5, composite({{4, 12, -1}, {4, -3, 10}})},
                            {6, composite({{7, 0, 0}})},
                            {7, composite({{6, 1, 0}})},
                            {8, composite({{200, 0, 0}, {1, 0, 0}})}},
                           ebdt)},
            bitDepth};
}

void composite_seeds()
{
    const Bytes cmap = unicode_cmap({{0x41, 3}, {0x42, 4}, {0x43, 5}, {0x44, 8}, {0x45, 6}});
    Bytes ebdt = new_ebdt();
    StrikeFields strike = composite_strike(ebdt, 1);
    write_seed("composite-nested", bitmap_font({strike}, ebdt, cmap));
    // The self-containing glyph's code moved last, so that its failure ends
    // the J file rather than the A file.
    write_seed("composite-nested-depth4", [&] {
        Bytes ebdt4 = new_ebdt();
        StrikeFields deep = composite_strike(ebdt4, 4);
        return bitmap_font({deep}, ebdt4, unicode_cmap({{0x41, 3}, {0x42, 4}, {0x43, 5}, {0x3042, 6}}));
    }());

    // A chain of 17 composites over a simple glyph, one level past the limit,
    // and a tree of 13 levels of two components each, which passes the
    // limit on the components a cell draws. 'A' takes glyph 12, two levels
    // down, which stays within both, and is drawn before 'B' fails.
    auto chain_font = [](int levels, bool twice) {
        Bytes chain_ebdt = new_ebdt();
        std::vector<GlyphEntry> entries;
        for (int i = 0; i < levels; ++i) {
            const auto next = static_cast<std::uint16_t>(11 + i);
            std::vector<Component> parts{{next, 0, 0}};
            if (twice) parts.push_back({next, 1, 1});
            entries.push_back({static_cast<std::uint16_t>(10 + i), composite(parts)});
        }
        const IndexSubtable composites = make_subtable(1, 9, entries, chain_ebdt);
        const IndexSubtable leaf = make_subtable(1, 2, {{static_cast<std::uint16_t>(10 + levels), glyph_a}}, chain_ebdt);
        return bitmap_font({{9, 12, -3, {composites, leaf}}}, chain_ebdt, unicode_cmap({{0x41, 12}, {0x42, 10}}));
    };
    write_seed("composite-nests-too-deep", chain_font(17, false));
    write_seed("composite-too-many-components", chain_font(13, true));
}

// Two bitmap members with their own names, a member whose sfnt version is
// no TrueType's, and one without bitmap tables; the last two are passed over.
void collection_seeds()
{
    auto member_tables = [](const char* name, int indexFormat, int imageFormat) {
        Bytes ebdt = new_ebdt();
        StrikeFields strike = one_subtable_strike(indexFormat, imageFormat, ebdt);
        return bitmap_font_tables({strike}, ebdt, seed_cmap(), name_table({{1, 0, 0, 6, ascii(name)}}));
    };
    write_seed("collection-two-members",
               build_collection({{0x00010000, member_tables("One", 1, 2)}, {0x74727565, member_tables("Two", 5, 5)}}));
    write_seed("collection-members-passed-over",
               build_collection({{0x4F54544F, {{"cmap", seed_cmap()}}},
                                 {0x00010000, member_tables("Kept", 3, 7)},
                                 {0x00010000, {{"cmap", seed_cmap()}, {"name", name_table({})}}}}));
}

// fonttosfnt's strikes: maxBeforeBL and minAfterBL 0, the line metrics in
// ascender and descender. Two strikes, so that workers compose them.
void line_metrics_seeds()
{
    Bytes ebdt = new_ebdt();
    StrikeFields zero = one_subtable_strike(1, 2, ebdt);
    zero.maxBeforeBL = 0;
    zero.minAfterBL = 0;
    StrikeFields second = one_subtable_strike(4, 7, ebdt);
    second.widthMax = 14;
    second.maxBeforeBL = 0;
    second.minAfterBL = 0;
    Bytes font = bitmap_font({zero, second}, ebdt, seed_cmap());
    for (std::size_t k = 0; k < 2; ++k) {
        const std::size_t record = table_offset(font, 1) + bitmap_size_table_pos(k);
        patch_u8(font, record + 16, 12);            // ascender
        patch_u8(font, record + 17, (-3) & 0xFF);   // descender
    }
    write_seed("line-metrics-zero", font);
}

std::uint32_t be32(const Bytes& b, std::size_t pos)
{
    return std::uint32_t(b[pos]) << 24 | std::uint32_t(b[pos + 1]) << 16 | std::uint32_t(b[pos + 2]) << 8 |
           b[pos + 3];
}

// Keeps only the tables the tool reads, so that the fuzzer mutates them and
// not outlines or hinting.
void sample_seed(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const Bytes whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (whole.size() < 12) {
        std::fprintf(stderr, "make_seeds: %s is no font\n", path.c_str());
        std::exit(1);
    }
    const unsigned numTables = unsigned(whole[4]) << 8 | whole[5];
    std::vector<Table> kept;
    for (unsigned i = 0; i < numTables && table_record_pos(i) + 16 <= whole.size(); ++i) {
        const std::size_t record = table_record_pos(i);
        const std::string tag(whole.begin() + record, whole.begin() + record + 4);
        if (tag != "cmap" && tag != "name" && tag != "EBLC" && tag != "EBDT" && tag != "bloc" && tag != "bdat")
            continue;
        const std::uint64_t offset = be32(whole, record + 8);
        const std::uint64_t length = be32(whole, record + 12);
        if (offset + length > whole.size()) continue;
        kept.push_back({tag, Bytes(whole.begin() + offset, whole.begin() + offset + length)});
    }
    write_seed("sample-cut", build_sfnt(be32(whole, 0), kept));
}

}  // namespace

// X11 fonts: a JIS X 0208 and a Unicode font, as BDF, as PCF in two forms,
// and gzip-compressed.
void x11_seeds()
{
    const std::vector<TestGlyph> kanji = {{0x2422, 12, 0, -1, {"#..........#", ".#........#.", "..########.."}},
                                          {0x3021, 12, 1, 0, {"##", "##"}}};
    const std::vector<TestGlyph> latin = {{'!', 6, 2, 0, {"#", "#", ".", "#"}}, {0x3042, 12, 0, -2, {"####"}},
                                          {0x301C, 12, 0, 3, {"#.#."}}};
    const TestFont jis = test_font("Fixed", "JISX0208.1983", "0", 11, 1, kanji);
    const TestFont unicode = test_font("Seed", "ISO10646", "1", 10, 2, latin);
    for (const auto& [name, font] : {std::pair{"jis", jis}, std::pair{"unicode", unicode}}) {
        const std::string prefix = std::string("x11-") + name;
        const Bytes bdf = bytes_of(bdf_text(font));
        const Bytes pcf = build_pcf(font);
        write_seed(prefix + ".bdf", bdf);
        write_seed(prefix + ".pcf", pcf);
        write_seed(prefix + "-lsb-padded.pcf", build_pcf(font, PcfForm{2, 1, false, false, false}));
        write_seed(prefix + ".bdf.gz", gzip_bytes(bdf));
        write_seed(prefix + ".pcf.gz", gzip_bytes(pcf));
    }
}

// FONTX2 fonts in each form: single-byte, Shift_JIS, Unicode-coded, a block
// count that overflowed its byte, padded to 128-byte records, and taller or
// wider than the cell.
void fontx_seeds()
{
    const std::vector<std::string> ka{"..#.....", "########", "..#...#.", ".#....#.", "#....##."};
    const auto glyphs = [&](Bytes& f, std::size_t count, int width, int height) {
        for (std::size_t i = 0; i < count; ++i)
            put_bytes(f, fontx_glyph(width, height, i % 2 ? ka : numbered_rows(int(i), width)));
    };
    Bytes single = fontx_single_byte_header("SEED    ", 8, 8);
    glyphs(single, 256, 8, 8);
    write_seed("fontx-single-byte", single);

    // Row 1's symbols (a twin's target among them), kana, a kanji and the
    // last row's Shift_JIS codes, with two blocks overlapping.
    const std::vector<FontxBlockSpec> sjis_blocks{
        {0x8140, 0x8150}, {0x81E0, 0x81E6}, {0x82A0, 0x82A4}, {0x82A2, 0x82A8}, {0x889F, 0x889F}, {0xEFFC, 0xEFFC}};
    Bytes sjis = fontx_double_byte_header("SJIS12  ", 12, 12, sjis_blocks);
    glyphs(sjis, fontx_glyph_count(sjis_blocks), 12, 12);
    write_seed("fontx-shift-jis", sjis);

    Bytes padded = sjis;
    padded.resize((padded.size() / 128 + 1) * 128, 0x1A);
    write_seed("fontx-padded", padded);
    write_seed("fontx-shift-jis.gz", gzip_bytes(sjis));

    // ASCII, halfwidth katakana, kanji and the second form of the wave dash.
    const std::vector<FontxBlockSpec> unicode_blocks{
        {0x0020, 0x007E}, {0x00A5, 0x00A5}, {0x301C, 0x301C}, {0x3041, 0x3045}, {0x4E9C, 0x4E9C}, {0xFF61, 0xFF65}};
    Bytes unicode = fontx_double_byte_header("UNI     ", 7, 14, unicode_blocks);
    glyphs(unicode, fontx_glyph_count(unicode_blocks), 7, 14);
    write_seed("fontx-unicode", unicode);

    // 257 blocks, their count's byte 1.
    std::vector<FontxBlockSpec> many;
    for (int i = 0; i < 257; ++i) many.push_back({std::uint16_t(0x8140 + 3 * i), std::uint16_t(0x8140 + 3 * i)});
    Bytes overflowed = fontx_double_byte_header("OVER    ", 8, 2, many);
    glyphs(overflowed, many.size(), 8, 2);
    write_seed("fontx-count-overflowed", overflowed);

    const std::vector<FontxBlockSpec> one{{0x8140, 0x8142}};
    Bytes tall = fontx_double_byte_header("TALL    ", 8, 16, one);
    glyphs(tall, 3, 8, 16);
    write_seed("fontx-height-16", tall);
    Bytes wide = fontx_double_byte_header("WIDE    ", 17, 9, one);
    glyphs(wide, 3, 17, 9);
    write_seed("fontx-width-17", wide);
}

// Outline fonts of squares, each behind the prefix that asks for outlines
// (convert_fuzzer.cpp): sizes, then the hinting.
Bytes asking_outlines(const std::vector<std::uint8_t>& sizes, std::uint8_t hinting, const Bytes& font)
{
    Bytes input;
    for (const unsigned b : {0x00u, unsigned('-'), unsigned('s'), unsigned(sizes.size() - 1)}) put_u8(input, b);
    for (const std::uint8_t size : sizes) put_u8(input, size);
    put_u8(input, hinting);
    put_bytes(input, font);
    return input;
}

void outline_seeds()
{
    // glyph_a at 8 pixels per em (sizes are 4 + byte % 61).
    const std::vector<Glyph> glyphs{Glyph{{}, 0, 0, 4}, glyph_a, glyph_b, glyph_ka, glyph_wide};
    const Bytes font = outline_font(glyphs, seed_cmap(), {}, name_table({{3, 1, 0x409, 6, utf16be("Squares")}}));
    write_seed("outline-squares-8", asking_outlines({4}, 0, font));
    write_seed("outline-squares-sizes-autohint", asking_outlines({2, 8, 12, 20}, 1, font));
    write_seed("outline-squares-unhinted", asking_outlines({6}, 2, font));
    OutlineFields tall;
    tall.ascender = 14;
    tall.descender = -4;
    write_seed("outline-tall-line", asking_outlines({4, 12}, 0, outline_font(glyphs, seed_cmap(), tall)));
    write_seed("outline-collection",
               asking_outlines({4}, 0,
                               build_collection({{0x00010000, outline_font_tables(glyphs, seed_cmap())},
                                                 {0x00010000, {{"cmap", seed_cmap()}}}})));
    // Without the prefix: the refusal that names -s.
    write_seed("outline-squares-plain", font);
}

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_seeds OUT_DIR [sample.ttf]\n");
        return 2;
    }
    out_dir = argv[1];
    std::filesystem::create_directories(out_dir);
    format_seeds();
    name_seeds();
    cmap_seeds();
    strike_seeds();
    container_seeds();
    hostile_seeds();
    depth_seeds();
    composite_seeds();
    collection_seeds();
    line_metrics_seeds();
    x11_seeds();
    fontx_seeds();
    outline_seeds();
    if (argc == 3) sample_seed(argv[2]);
    std::printf("%d seeds in %s\n", written, out_dir.c_str());
    return 0;
}
