#include "font_builder.h"

#include <algorithm>
#include <stdexcept>

// Keeps the low 8 bits only; the wider writers cut in the same way, so put_u16 of 0x12345 writes
// 23 45.
void put_u8(Bytes& b, unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); }
// Two's complement: -3 is written as FD.
void put_i8(Bytes& b, int v) { b.push_back(static_cast<std::uint8_t>(v & 0xFF)); }
void put_u16(Bytes& b, unsigned v)
{
    put_u8(b, (v >> 8) & 0xFF);
    put_u8(b, v & 0xFF);
}
void put_u32(Bytes& b, std::uint32_t v)
{
    put_u16(b, v >> 16);
    put_u16(b, v & 0xFFFF);
}
void put_tag(Bytes& b, const char* tag)
{
    // Reads exactly four characters, so a shorter tag must be refused before the call, as
    // put_directory does.
    for (int i = 0; i < 4; ++i) put_u8(b, static_cast<std::uint8_t>(tag[i]));
}
void put_bytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
void pad_to_4(Bytes& b)
{
    while (b.size() % 4) b.push_back(0);
}
// Overwrites in place and never grows the buffer: at() throws std::out_of_range for a position
// past the end.
void patch_u8(Bytes& b, std::size_t pos, unsigned v) { b.at(pos) = static_cast<std::uint8_t>(v); }
void patch_u16(Bytes& b, std::size_t pos, unsigned v)
{
    patch_u8(b, pos, (v >> 8) & 0xFF);
    patch_u8(b, pos + 1, v & 0xFF);
}
void patch_u32(Bytes& b, std::size_t pos, std::uint32_t v)
{
    patch_u16(b, pos, v >> 16);
    patch_u16(b, pos + 2, v & 0xFFFF);
}

namespace {

// An sfnt header and its table records, the tables laid out from offset on;
// returns the offset after them.
std::uint32_t put_directory(Bytes& font, std::uint32_t version, const std::vector<Table>& tables, std::uint32_t offset)
{
    put_u32(font, version);         // sfntVersion
    put_u16(font, tables.size());   // numTables
    put_u16(font, 0);               // searchRange
    put_u16(font, 0);               // entrySelector
    put_u16(font, 0);               // rangeShift
    for (const Table& t : tables) {
        if (t.tag.size() != 4) throw std::invalid_argument("table tag must have four bytes");
        put_tag(font, t.tag.c_str());    // tableTag
        put_u32(font, 0);                // checksum
        put_u32(font, offset);           // offset
        put_u32(font, t.data.size());    // length
        // The record holds the true length while the next table starts at a multiple of 4, as
        // put_tables pads it: a 10-byte table has length 10 but moves the offset by 12.
        offset += static_cast<std::uint32_t>((t.data.size() + 3) / 4 * 4);
    }
    return offset;
}

void put_tables(Bytes& font, const std::vector<Table>& tables)
{
    for (const Table& t : tables) {
        put_bytes(font, t.data);
        // Pads the size of the whole font, not of the table. The two agree because everything
        // before the first table, 12 + 16 bytes per record, is already a multiple of 4.
        pad_to_4(font);
    }
}

}  // namespace

Bytes build_sfnt(std::uint32_t version, const std::vector<Table>& tables)
{
    Bytes font;
    // The tables begin right after the 12-byte header and the 16-byte records, so with two tables
    // the first is at 44.
    put_directory(font, version, tables, 12 + 16 * static_cast<std::uint32_t>(tables.size()));
    put_tables(font, tables);
    return font;
}

std::uint32_t get_u32(const Bytes& b, std::size_t pos)
{
    // Each of the upper bytes is widened before its shift, so that a top byte of 0x80 or more does
    // not run into the sign bit of int.
    return std::uint32_t(b.at(pos)) << 24 | std::uint32_t(b.at(pos + 1)) << 16 | std::uint32_t(b.at(pos + 2)) << 8 |
           b.at(pos + 3);
}

std::uint32_t table_offset(const Bytes& font, std::size_t i)
{
    // The offset field follows the record's 4-byte tag and 4-byte checksum. The index i counts
    // tables in the order they were given, so an optional name table moves EBLC from 1 to 2.
    return get_u32(font, table_record_pos(i) + 8);
}

// Writes the segments exactly as given. The caller has to order them by endCode and supply the
// closing 0xFFFF segment; cmap_format4_for does both.
Bytes cmap_format4(const std::vector<CmapSegment>& segments, const std::vector<std::uint16_t>& glyphIdArray)
{
    const unsigned n = static_cast<unsigned>(segments.size());
    Bytes t;
    put_u16(t, 4);                                      // format
    // 14 bytes of header, 2 of reservedPad and 8 for each segment's four fields: two segments
    // without a glyph array take 32 bytes.
    put_u16(t, 16 + 8 * n + 2 * glyphIdArray.size());   // length
    put_u16(t, 0);                                      // language
    put_u16(t, 2 * n);                                  // segCountX2
    put_u16(t, 0);                                      // searchRange
    put_u16(t, 0);                                      // entrySelector
    put_u16(t, 0);                                      // rangeShift
    for (const auto& s : segments) put_u16(t, s.endCode);
    put_u16(t, 0);                                      // reservedPad
    for (const auto& s : segments) put_u16(t, s.startCode);
    for (const auto& s : segments) put_u16(t, s.idDelta);
    for (const auto& s : segments) put_u16(t, s.idRangeOffset);
    for (auto g : glyphIdArray) put_u16(t, g);
    return t;
}

Bytes cmap_format6(std::uint16_t code, std::uint16_t glyph)
{
    Bytes t;
    put_u16(t, 6);      // format
    put_u16(t, 12);     // length
    put_u16(t, 0);      // language
    put_u16(t, code);   // firstCode
    put_u16(t, 1);      // entryCount
    put_u16(t, glyph);  // glyphIdArray[0]
    return t;
}

Bytes cmap_format4_for(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& code_to_glyph)
{
    // Sorts a copy, because format 4 needs its segments in ascending order while callers may list
    // codes in any order.
    auto sorted = code_to_glyph;
    std::sort(sorted.begin(), sorted.end());
    std::vector<CmapSegment> segments;
    // One segment per code, with the delta taken modulo 65536: code 65 to glyph 20 stores 65491,
    // and 65 + 65491 wraps round to 20.
    for (const auto& [code, glyph] : sorted)
        segments.push_back({code, code, static_cast<std::uint16_t>(glyph - code), 0});
    // Format 4 must end with a segment for 0xFFFF. Its delta of 1 wraps that code to glyph 0, the
    // missing glyph; a caller's own mapping of 0xFFFF takes its place.
    if (sorted.empty() || sorted.back().first != 0xFFFF) segments.push_back({0xFFFF, 0xFFFF, 1, 0});
    return cmap_format4(segments);
}

Bytes cmap_table(const std::vector<CmapRecord>& records)
{
    Bytes t;
    put_u16(t, 0);                   // version
    put_u16(t, records.size());      // numTables
    std::uint32_t offset = 4 + 8 * static_cast<std::uint32_t>(records.size());
    for (const auto& r : records) {
        put_u16(t, r.platformID);    // platformID
        put_u16(t, r.encodingID);    // encodingID
        // An explicit offset replaces the computed one in the record only. The subtable's bytes
        // are still written, so the running offset moves on by their size either way.
        put_u32(t, r.offset.value_or(offset));  // subtableOffset
        offset += static_cast<std::uint32_t>(r.subtable.size());
    }
    for (const auto& r : records) put_bytes(t, r.subtable);
    return t;
}

Bytes unicode_cmap(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& code_to_glyph)
{
    // Platform 3, encoding 1 is Windows with Unicode BMP codes.
    return cmap_table({{3, 1, cmap_format4_for(code_to_glyph), std::nullopt}});
}

Bytes name_table(const std::vector<NameRecord>& records)
{
    Bytes t;
    put_u16(t, 0);                                    // format
    put_u16(t, records.size());                       // count
    put_u16(t, 6 + 12 * records.size());              // stringOffset
    std::size_t offset = 0;
    for (const auto& r : records) {
        put_u16(t, r.platformID);                     // platformID
        put_u16(t, r.encodingID);                     // encodingID
        put_u16(t, r.languageID);                     // languageID
        put_u16(t, r.nameID);                         // nameID
        put_u16(t, r.text.size());                    // length
        // Counts from the start of the string storage, not of the table, so the first string is at
        // 0.
        put_u16(t, offset);                           // stringOffset (of this string)
        offset += r.text.size();
    }
    for (const auto& r : records) put_bytes(t, r.text);
    return t;
}

Bytes ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes utf16be(const std::string& text)
{
    Bytes b;
    // Widens each byte to one unit, so 'A' gives 00 41. This holds for ASCII text; a multi-byte
    // UTF-8 character would come out as several units.
    for (unsigned char c : text) put_u16(b, c);
    return b;
}

namespace {

unsigned pixel_value(char c, int depth)
{
    // The symbols scale with the depth: at depth 4, '#' is 15, '+' is 8 and '-' is 7; at depth 1,
    // '+' is 1 and '-' is 0. Digits, and letters from 'a' as 10, give the value itself, and one
    // above the maximum throws.
    const unsigned all = (1u << depth) - 1;
    if (c == '#') return all;
    if (c == '.') return 0;
    if (c == '+') return 1u << (depth - 1);        // half intensity
    if (c == '-') return (1u << (depth - 1)) - 1;  // just below half
    const unsigned v = c >= '0' && c <= '9' ? unsigned(c - '0') : unsigned(c - 'a' + 10);
    if (v > all) throw std::invalid_argument("pixel value too large for the depth");
    return v;
}

// Appends a row's pixels, depth bits each, most significant first, to a
// stream of used bits.
void put_pixels(Bytes& b, std::size_t& used, const std::string& row, int depth)
{
    for (char c : row) {
        const unsigned v = pixel_value(c, depth);
        // A new byte starts whenever used reaches a multiple of 8. At depth 2 with two bits used,
        // the value 3 sets 0x20 and then 0x10.
        for (int k = depth - 1; k >= 0; --k, ++used) {
            if (used % 8 == 0) b.push_back(0);
            if (v >> k & 1) b.back() |= static_cast<std::uint8_t>(0x80 >> (used % 8));
        }
    }
}

}  // namespace

Bytes bit_aligned_bitmap(const Glyph& g)
{
    Bytes b;
    // One bit count runs through all rows, so a row starts right where the last one ended: "##",
    // "##" at depth 1 packs into the single byte F0.
    std::size_t used = 0;
    for (const auto& row : g.rows) put_pixels(b, used, row, g.depth);
    return b;
}

Bytes byte_aligned_bitmap(const Glyph& g)
{
    Bytes b;
    for (const auto& row : g.rows) {
        // Restarting the count makes each row begin a new byte, so "##", "##" at depth 1 gives C0
        // C0.
        std::size_t used = 0;
        put_pixels(b, used, row, g.depth);
    }
    return b;
}

Bytes small_metrics(const Glyph& g)
{
    Bytes b;
    put_u8(b, g.height());   // height
    put_u8(b, g.width());    // width
    put_i8(b, g.bearingX);   // BearingX
    put_i8(b, g.bearingY);   // BearingY
    put_u8(b, g.advance);    // Advance
    return b;
}

Bytes big_metrics(const Glyph& g)
{
    // Big metrics begin with the same five bytes in the same order as small metrics, then add
    // three for vertical layout.
    Bytes b = small_metrics(g);  // height, width, horiBearingX, horiBearingY, horiAdvance
    put_i8(b, 0);                // vertBearingX
    put_i8(b, 0);                // vertBearingY
    put_u8(b, 0);                // vertAdvance
    return b;
}

Bytes glyph_image(int imageFormat, const Glyph& g)
{
    Bytes b;
    switch (imageFormat) {
    case 1: put_bytes(b, small_metrics(g)); put_bytes(b, byte_aligned_bitmap(g)); break;
    case 2: put_bytes(b, small_metrics(g)); put_bytes(b, bit_aligned_bitmap(g)); break;
    // Format 5 images carry no metrics; readers take them from the index subtable, which
    // make_subtable fills for index formats 2 and 5.
    case 5: put_bytes(b, bit_aligned_bitmap(g)); break;
    case 6: put_bytes(b, big_metrics(g)); put_bytes(b, byte_aligned_bitmap(g)); break;
    case 7: put_bytes(b, big_metrics(g)); put_bytes(b, bit_aligned_bitmap(g)); break;
    case 8:
    case 9:
        // The two composite formats differ only in this head: 5 bytes of metrics and a pad byte,
        // or 8 bytes of metrics. With one component, format 8 takes 12 bytes and format 9 takes
        // 14.
        put_bytes(b, imageFormat == 8 ? small_metrics(g) : big_metrics(g));
        if (imageFormat == 8) put_u8(b, 0);     // pad
        put_u16(b, g.components.size());        // numComponents
        for (const Component& c : g.components) {
            put_u16(b, c.glyphCode);            // glyphCode
            put_i8(b, c.xOffset);               // xOffset
            put_i8(b, c.yOffset);               // yOffset
        }
        break;
    // A format number without a case gets the layout of format 2, so a font can list an image
    // under a number that the reader must refuse.
    default: put_bytes(b, small_metrics(g)); put_bytes(b, bit_aligned_bitmap(g)); break;
    }
    return b;
}

// Appends the images to ebdt and returns the subtable describing them. Index formats 1 and 3 store
// one offset per listed glyph without glyph numbers, so their lists must run upwards without gaps;
// a glyph lacking a picture is listed with an empty image.
IndexSubtable make_subtable(int indexFormat, int imageFormat, const std::vector<GlyphEntry>& glyphs,
                            Bytes& ebdt)
{
    if (glyphs.empty()) throw std::invalid_argument("a subtable needs glyphs");
    IndexSubtable s{};
    s.indexFormat = static_cast<std::uint16_t>(indexFormat);
    s.imageFormat = static_cast<std::uint16_t>(imageFormat);
    s.firstGlyphIndex = glyphs.front().glyph;
    s.lastGlyphIndex = glyphs.back().glyph;
    for (const auto& e : glyphs) {
        s.firstGlyphIndex = std::min(s.firstGlyphIndex, e.glyph);
        s.lastGlyphIndex = std::max(s.lastGlyphIndex, e.glyph);
    }
    // Index format 3 offsets are 16 bits from imageDataOffset; keep them small.
    s.imageDataOffset = static_cast<std::uint32_t>(ebdt.size());

    // Holds one offset more than there are glyphs. An image's length is the distance to the next
    // offset, so a glyph without an image repeats its neighbour's value and has length 0.
    std::vector<std::uint32_t> offsets;
    Bytes images;
    for (const auto& e : glyphs) {
        offsets.push_back(static_cast<std::uint32_t>(images.size()));
        if (e.image) put_bytes(images, glyph_image(imageFormat, *e.image));
        // The pad byte counts as part of the image: one of 7 bytes spans offsets 0 to 8.
        if (indexFormat == 3 && images.size() % 2) images.push_back(0);
    }
    offsets.push_back(static_cast<std::uint32_t>(images.size()));

    // Index formats 2 and 5 store one size and one set of metrics for all their glyphs, taken here
    // from the first glyph that has an image. They need at least one such glyph, and the images
    // must be equally long, since a reader finds them by multiplying.
    const auto first_image = std::find_if(glyphs.begin(), glyphs.end(), [](const GlyphEntry& e) { return e.image.has_value(); });
    const std::uint32_t image_size = first_image == glyphs.end() ? 0 : static_cast<std::uint32_t>(glyph_image(imageFormat, *first_image->image).size());
    Bytes& d = s.data;
    switch (indexFormat) {
    case 1:
        for (auto o : offsets) put_u32(d, o);           // offsetArray
        break;
    case 3:
        for (auto o : offsets) put_u16(d, o);           // offsetArray
        // Two glyphs make three 16-bit offsets, or 6 bytes, so the padding depends on the glyph
        // count plus one.
        if (offsets.size() % 2) put_u16(d, 0);          // pad to 4 bytes
        break;
    case 2:
        put_u32(d, image_size);                         // imageSize
        put_bytes(d, big_metrics(*first_image->image)); // bigMetrics
        break;
    case 4:
        // The closing pair is left out of this count, although it is written after the others to
        // mark the end of the last image.
        put_u32(d, glyphs.size());                      // numGlyphs
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            put_u16(d, glyphs[i].glyph);                // glyphArray[i].glyphID
            put_u16(d, offsets[i]);                     // glyphArray[i].offset
        }
        put_u16(d, 0);                                  // closing pair's glyphID
        put_u16(d, offsets.back());                     // closing pair's offset
        break;
    case 5:
        put_u32(d, image_size);                         // imageSize
        put_bytes(d, big_metrics(*first_image->image)); // bigMetrics
        put_u32(d, glyphs.size());                      // numGlyphs
        for (const auto& e : glyphs) put_u16(d, e.glyph); // glyphIdArray
        if (glyphs.size() % 2) put_u16(d, 0);           // pad to 4 bytes
        break;
    default:
        break;
    }
    put_bytes(ebdt, images);
    // Leaves the buffer at a multiple of 4, where the next subtable's images will start.
    pad_to_4(ebdt);
    return s;
}

// The version counts towards image offsets, so the first image added lies at offset 4.
Bytes new_ebdt()
{
    Bytes b;
    put_u32(b, 0x00020000);  // version
    return b;
}

Bytes build_eblc(const std::vector<StrikeFields>& strikes)
{
    Bytes t;
    put_u32(t, 0x00020000);       // version
    put_u32(t, strikes.size());   // numSizes
    std::size_t tail = 8 + 48 * strikes.size();
    std::vector<Bytes> arrays;
    for (const auto& s : strikes) {
        // indexSubTableArray, then each subtable's header and data.
        Bytes a;
        std::size_t sub_offset = 8 * s.subtables.size();
        for (const auto& sub : s.subtables) {
            put_u16(a, sub.firstGlyphIndex);   // firstGlyphIndex
            put_u16(a, sub.lastGlyphIndex);    // lastGlyphIndex
            put_u32(a, sub_offset);            // additionalOffsetToIndexSubtable
            sub_offset += (8 + sub.data.size() + 3) / 4 * 4;
        }
        for (const auto& sub : s.subtables) {
            put_u16(a, sub.indexFormat);       // indexFormat
            put_u16(a, sub.imageFormat);       // imageFormat
            put_u32(a, sub.imageDataOffset);   // imageDataOffset
            put_bytes(a, sub.data);
            pad_to_4(a);
        }
        put_u32(t, tail);                      // indexSubTableArrayOffset
        put_u32(t, a.size());                  // indexTablesSize
        put_u32(t, s.subtables.size());        // numberOfIndexSubTables
        put_u32(t, 0);                         // colorRef
        put_i8(t, s.maxBeforeBL);              // hori.ascender
        put_i8(t, s.minAfterBL);               // hori.descender
        put_u8(t, s.widthMax);                 // hori.widthMax
        put_i8(t, 1);                          // hori.caretSlopeNumerator
        put_i8(t, 0);                          // hori.caretSlopeDenominator
        put_i8(t, 0);                          // hori.caretOffset
        put_i8(t, 0);                          // hori.minOriginSB
        put_i8(t, 0);                          // hori.minAdvanceSB
        put_i8(t, s.maxBeforeBL);              // hori.maxBeforeBL
        put_i8(t, s.minAfterBL);               // hori.minAfterBL
        put_i8(t, 0);                          // hori.pad1
        put_i8(t, 0);                          // hori.pad2
        for (int i = 0; i < 12; ++i) put_u8(t, 0);  // vert
        put_u16(t, 0);                         // startGlyphIndex
        put_u16(t, 0xFFFF);                    // endGlyphIndex
        put_u8(t, s.ppem ? *s.ppem : s.maxBeforeBL - s.minAfterBL);  // ppemX
        put_u8(t, s.ppem ? *s.ppem : s.maxBeforeBL - s.minAfterBL);  // ppemY
        put_u8(t, s.bitDepth);                 // bitDepth
        put_i8(t, 1);                          // flags
        tail += a.size();
        arrays.push_back(std::move(a));
    }
    for (const auto& a : arrays) put_bytes(t, a);
    return t;
}

std::vector<Table> bitmap_font_tables(const std::vector<StrikeFields>& strikes, const Bytes& ebdt, const Bytes& cmap,
                                      const std::optional<Bytes>& name)
{
    // This order fixes the indexes for table_offset, and with EBDT last, cutting bytes off the end
    // of the font cuts into the last image.
    std::vector<Table> tables{{"cmap", cmap}};
    if (name) tables.push_back({"name", *name});
    tables.push_back({"EBLC", build_eblc(strikes)});
    tables.push_back({"EBDT", ebdt});
    return tables;
}

Bytes bitmap_font(const std::vector<StrikeFields>& strikes, const Bytes& ebdt, const Bytes& cmap,
                  const std::optional<Bytes>& name)
{
    return build_sfnt(0x00010000, bitmap_font_tables(strikes, ebdt, cmap, name));
}

Bytes build_collection(const std::vector<Member>& members)
{
    Bytes font;
    put_tag(font, "ttcf");          // ttcTag
    put_u32(font, 0x00010000);      // version
    put_u32(font, members.size());  // numFonts
    // Every directory comes before any table data. Two members with three tables each put their
    // directories at 20 and 80, and the first table at 140.
    std::uint32_t directory = 12 + 4 * static_cast<std::uint32_t>(members.size());
    for (const Member& m : members) {
        put_u32(font, directory);   // offsetTable[i]
        directory += 12 + 16 * static_cast<std::uint32_t>(m.tables.size());
    }
    std::uint32_t offset = directory;
    // Table offsets count from the start of the whole file, so each member's tables continue where
    // the previous member's ended. The loop below must write them in this same order.
    for (const Member& m : members) offset = put_directory(font, m.version, m.tables, offset);
    for (const Member& m : members) put_tables(font, m.tables);
    return font;
}

namespace {

// One run of set pixels as a rectangle in font units, y up.
struct Square {
    int x0, y0, x1, y1;
};

std::vector<Square> squares_of(const Glyph& g, int u)
{
    std::vector<Square> squares;
    for (int r = 0; r < g.height(); ++r) {
        const std::string& row = g.rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < int(row.size());) {
            if (row[static_cast<std::size_t>(c)] != '#') {
                ++c;
                continue;
            }
            int end = c;
            while (end < int(row.size()) && row[static_cast<std::size_t>(end)] == '#') ++end;
            const int top = g.bearingY - r;
            squares.push_back({(g.bearingX + c) * u, (top - 1) * u, (g.bearingX + end) * u, top * u});
            c = end;
        }
    }
    return squares;
}

void put_i16(Bytes& b, int v) { put_u16(b, static_cast<unsigned>(v) & 0xFFFF); }

}  // namespace

Bytes square_glyph(const Glyph& g, int pixel_units)
{
    const std::vector<Square> squares = squares_of(g, pixel_units);
    Bytes glyf;
    if (squares.empty()) return glyf;
    int x_min = squares[0].x0, y_min = squares[0].y0, x_max = squares[0].x1, y_max = squares[0].y1;
    for (const Square& q : squares) {
        x_min = std::min(x_min, q.x0);
        y_min = std::min(y_min, q.y0);
        x_max = std::max(x_max, q.x1);
        y_max = std::max(y_max, q.y1);
    }
    put_i16(glyf, int(squares.size()));  // numberOfContours
    put_i16(glyf, x_min);                // xMin
    put_i16(glyf, y_min);                // yMin
    put_i16(glyf, x_max);                // xMax
    put_i16(glyf, y_max);                // yMax
    for (std::size_t i = 0; i < squares.size(); ++i) put_u16(glyf, unsigned(4 * i + 3));  // endPtsOfContours
    put_u16(glyf, 0);                                                                     // instructionLength
    for (std::size_t i = 0; i < 4 * squares.size(); ++i) put_u8(glyf, 0x01);              // flags: ON_CURVE_POINT
    // Clockwise, as TrueType's outer contours run: up the left side, along
    // the top, down the right.
    int x = 0, y = 0;
    std::vector<std::pair<int, int>> points;
    for (const Square& q : squares)
        for (const auto& p : {std::pair{q.x0, q.y0}, {q.x0, q.y1}, {q.x1, q.y1}, {q.x1, q.y0}}) points.push_back(p);
    for (const auto& [px, py] : points) {
        put_i16(glyf, px - x);  // xCoordinates
        x = px;
    }
    for (const auto& [px, py] : points) {
        put_i16(glyf, py - y);  // yCoordinates
        y = py;
    }
    return glyf;
}

std::vector<Table> outline_font_tables(const std::vector<Glyph>& glyphs, const Bytes& cmap,
                                       const OutlineFields& fields, const std::optional<Bytes>& name)
{
    const int u = fields.pixel_units;
    Bytes glyf, loca, hmtx;
    int max_points = 0, max_contours = 0, widest = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        put_u32(loca, static_cast<std::uint32_t>(glyf.size()));  // offsets, long
        Bytes data = square_glyph(glyphs[i], u);
        for (const auto& [glyph, raw] : fields.raw_glyf)
            if (glyph == int(i)) data = raw;
        const int contours = int(squares_of(glyphs[i], u).size());
        max_contours = std::max(max_contours, contours);
        max_points = std::max(max_points, 4 * contours);
        put_bytes(glyf, data);
        pad_to_4(glyf);
        put_u16(hmtx, static_cast<unsigned>(glyphs[i].advance * u));  // advanceWidth
        put_i16(hmtx, glyphs[i].bearingX * u);                        // lsb
        widest = std::max(widest, glyphs[i].advance * u);
    }
    put_u32(loca, static_cast<std::uint32_t>(glyf.size()));

    Bytes head;
    put_u32(head, 0x00010000);           // version
    put_u32(head, 0x00010000);           // fontRevision
    put_u32(head, 0);                    // checkSumAdjustment
    put_u32(head, 0x5F0F3CF5);           // magicNumber
    put_u16(head, 0x000B);               // flags: baseline at 0, lsb at 0, integer ppem
    put_u16(head, unsigned(fields.unitsPerEm));  // unitsPerEm
    for (int i = 0; i < 4; ++i) put_u32(head, 0);  // created, modified
    put_i16(head, 0);                    // xMin
    put_i16(head, fields.descender * u); // yMin
    put_i16(head, widest);               // xMax
    put_i16(head, fields.ascender * u);  // yMax
    put_u16(head, 0);                    // macStyle
    put_u16(head, 8);                    // lowestRecPPEM
    put_i16(head, 2);                    // fontDirectionHint
    put_i16(head, 1);                    // indexToLocFormat: long offsets
    put_i16(head, 0);                    // glyphDataFormat

    Bytes hhea;
    put_u32(hhea, 0x00010000);           // version
    put_i16(hhea, fields.ascender * u);  // ascender
    put_i16(hhea, fields.descender * u); // descender
    put_i16(hhea, 0);                    // lineGap
    put_u16(hhea, unsigned(widest));     // advanceWidthMax
    put_i16(hhea, 0);                    // minLeftSideBearing
    put_i16(hhea, 0);                    // minRightSideBearing
    put_i16(hhea, widest);               // xMaxExtent
    put_i16(hhea, 1);                    // caretSlopeRise
    put_i16(hhea, 0);                    // caretSlopeRun
    put_i16(hhea, 0);                    // caretOffset
    for (int i = 0; i < 4; ++i) put_i16(hhea, 0);  // reserved
    put_i16(hhea, 0);                    // metricDataFormat
    put_u16(hhea, unsigned(glyphs.size()));  // numberOfHMetrics

    Bytes maxp;
    put_u32(maxp, 0x00010000);            // version
    put_u16(maxp, unsigned(glyphs.size()));  // numGlyphs
    put_u16(maxp, unsigned(max_points));  // maxPoints
    put_u16(maxp, unsigned(max_contours));  // maxContours
    put_u16(maxp, 0);                     // maxCompositePoints
    put_u16(maxp, 0);                     // maxCompositeContours
    put_u16(maxp, 2);                     // maxZones
    put_u16(maxp, 0);                     // maxTwilightPoints
    put_u16(maxp, 0);                     // maxStorage
    put_u16(maxp, 0);                     // maxFunctionDefs
    put_u16(maxp, 0);                     // maxInstructionDefs
    put_u16(maxp, 0);                     // maxStackElements
    put_u16(maxp, 0);                     // maxSizeOfInstructions
    put_u16(maxp, 0);                     // maxComponentElements
    put_u16(maxp, 0);                     // maxComponentDepth

    std::vector<Table> tables{{"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
                              {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}};
    if (name) tables.push_back({"name", *name});
    return tables;
}

Bytes outline_font(const std::vector<Glyph>& glyphs, const Bytes& cmap, const OutlineFields& fields,
                   const std::optional<Bytes>& name)
{
    return build_sfnt(0x00010000, outline_font_tables(glyphs, cmap, fields, name));
}
