/*
 * Turns one TestFont, whose glyphs are drawn as rows of characters, into BDF text or into a PCF
 * file in a chosen byte order, bit order, padding and scan unit. Both writers take width and ink
 * from the same two helpers, so the two outputs describe the same glyphs. A PCF is made in two
 * steps: pcf_tables builds the table bodies, and build_pcf puts the table of contents before them,
 * so a caller can alter tables in between. Helpers at the end compress bytes to gzip and overwrite
 * numbers in finished data.
 */
#include "x11_builder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

// A width of 0 or more is taken as given, even where the rows are shorter or longer; a negative
// one asks for the longest row, which is 0 for a glyph without rows.
int glyph_width(const TestGlyph& glyph)
{
    if (glyph.width >= 0) return glyph.width;
    std::size_t w = 0;
    for (const std::string& row : glyph.rows) w = std::max(w, row.size());
    return int(w);
}

namespace {

// Places past the last row or past the end of a short row read as blank, so rows may differ in
// length. Only the upper ends are checked: r and x must not be negative.
bool pixel(const TestGlyph& g, int r, int x)
{
    return r < int(g.rows.size()) && x < int(g.rows[std::size_t(r)].size()) && g.rows[std::size_t(r)][std::size_t(x)] == '#';
}

// Gives the value as text, just as the property holds it, and the first one where a name comes
// twice. bdf_text also uses it for FONT, which is no number.
std::string number_of(const TestFont& font, const char* name, int fallback)
{
    for (const auto& [n, v] : font.properties)
        if (n == name) return v;
    return std::to_string(fallback);
}

void put_u8(Bytes& out, std::uint8_t v) { out.push_back(v); }
void put_u16(Bytes& out, std::uint16_t v, bool msb)
{
    if (msb) { out.push_back(std::uint8_t(v >> 8)); out.push_back(std::uint8_t(v)); }
    else { out.push_back(std::uint8_t(v)); out.push_back(std::uint8_t(v >> 8)); }
}
void put_u32(Bytes& out, std::uint32_t v, bool msb)
{
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (msb ? 24 - 8 * i : 8 * i)));
}
void pad4(Bytes& out)
{
    while (out.size() % 4) out.push_back(0);
}

// Bits 0 and 1 hold the padding, bit 2 the byte order, bit 3 the bit order, and the scan unit
// starts at bit 4. With pad_index 2, unit_index 1 and both orders most significant first, that is
// 2 + 4 + 8 + 16 = 0x1E.
std::uint32_t format_of(const PcfForm& form, std::uint32_t base)
{
    return base | std::uint32_t(form.pad_index) | (form.msb_bytes ? 4u : 0u) | (form.msb_bits ? 8u : 0u) |
           std::uint32_t(form.unit_index) << 4;
}

}  // namespace

TestFont test_font(const std::string& family, const std::string& registry, const std::string& encoding,
                   int ascent, int descent, std::vector<TestGlyph> glyphs)
{
    TestFont font;
    // The quotes mark string values, which pcf_tables strips; ascent and descent stay bare so that
    // they are written as numbers.
    font.properties = {
        {"FONT", "-Test-" + family + "-Medium-R-Normal--12-120-75-75-C-60-" + registry + "-" + encoding},
        {"FAMILY_NAME", "\"" + family + "\""},
        {"CHARSET_REGISTRY", "\"" + registry + "\""},
        {"CHARSET_ENCODING", "\"" + encoding + "\""},
        {"FONT_ASCENT", std::to_string(ascent)},
        {"FONT_DESCENT", std::to_string(descent)},
    };
    font.glyphs = std::move(glyphs);
    // The box spans the whole line: ascent 12 and descent 6 give height 18 from y -6.
    font.bbx_height = ascent + descent;
    font.bbx_y = -descent;
    return font;
}

// extra_header goes in as it stands between FONTBOUNDINGBOX and the properties, so it must bring
// its own line ends.
std::string bdf_text(const TestFont& font, const std::string& extra_header)
{
    std::string t = "STARTFONT 2.1\n";
    std::string name = number_of(font, "FONT", 0);
    t += "FONT " + name + "\n";
    t += "SIZE 12 75 75\n";
    t += "FONTBOUNDINGBOX " + std::to_string(font.bbx_width) + " " + std::to_string(font.bbx_height) + " " +
         std::to_string(font.bbx_x) + " " + std::to_string(font.bbx_y) + "\n";
    t += extra_header;
    std::size_t props = 0;
    // FONT has its own header line, so it is left out of both the count and the list; the two must
    // agree.
    for (const auto& p : font.properties) props += p.first != "FONT";
    t += "STARTPROPERTIES " + std::to_string(props) + "\n";
    for (const auto& [n, v] : font.properties)
        if (n != "FONT") t += n + " " + v + "\n";
    t += "ENDPROPERTIES\n";
    t += "CHARS " + std::to_string(font.glyphs.size()) + "\n";
    int index = 0;
    for (const TestGlyph& g : font.glyphs) {
        const int w = glyph_width(g);
        t += "STARTCHAR g" + std::to_string(index++) + "\n";
        t += "ENCODING " + std::to_string(g.encoding) + "\n";
        t += "SWIDTH 500 0\n";
        t += "DWIDTH " + std::to_string(g.advance) + " 0\n";
        t += "BBX " + std::to_string(w) + " " + std::to_string(g.rows.size()) + " " + std::to_string(g.x_offset) +
             " " + std::to_string(g.y_offset) + "\n";
        t += "BITMAP\n";
        for (std::size_t r = 0; r < g.rows.size(); ++r) {
            std::string hex;
            // Each row is filled up to whole bytes, leftmost pixel in the top bit: a row of width
            // 10 with ink at columns 0 and 9 becomes 8040.
            for (int byte = 0; byte < (w + 7) / 8; ++byte) {
                int v = 0;
                for (int b = 0; b < 8; ++b)
                    if (pixel(g, int(r), byte * 8 + b)) v |= 0x80 >> b;
                char two[9];
                std::snprintf(two, sizeof two, "%02X", unsigned(v) & 0xFF);
                hex += two;
            }
            t += hex + "\n";
        }
        t += "ENDCHAR\n";
    }
    t += "ENDFONT\n";
    return t;
}

// ascent and descent reach only the accelerators, so they can be made to differ from the font's
// own properties. form.compressed is obeyed without a range check; build_pcf for a font makes that
// check first.
std::vector<PcfTable> pcf_tables(const TestFont& font, const PcfForm& form, int ascent, int descent)
{
    const bool msb = form.msb_bytes;
    std::vector<PcfTable> tables;

    // Properties, strings unquoted; numbers for the two the line needs.
    {
        Bytes body, strings;
        // The format word is least significant byte first in every table, because a reader learns
        // the order of the other numbers from it.
        put_u32(body, msb ? 4u : 0u, false);  // format
        put_u32(body, std::uint32_t(font.properties.size()), msb);
        for (const auto& [n, v] : font.properties) {
            // Names and string values are stored as offsets into the string block, which is
            // gathered apart and appended after the records.
            put_u32(body, std::uint32_t(strings.size()), msb);  // name
            strings.insert(strings.end(), n.begin(), n.end());
            strings.push_back(0);
            // FONT counts as a string though it has no quotes. Any other unquoted value must be a
            // number, since std::stol throws on text and on an empty value.
            const bool is_string = !v.empty() && (v[0] == '"' || n == "FONT");
            put_u8(body, is_string ? 1 : 0);  // isStringProp
            if (is_string) {
                const std::string text = v[0] == '"' ? v.substr(1, v.size() - 2) : v;
                put_u32(body, std::uint32_t(strings.size()), msb);  // value
                strings.insert(strings.end(), text.begin(), text.end());
                strings.push_back(0);
            } else {
                put_u32(body, std::uint32_t(std::stol(v)), msb);
            }
        }
        // A property record is 9 bytes, so six of them after the 8 bytes of format and count end
        // at 62 and take two zeros.
        pad4(body);
        // The size is taken before the final padding and does not include it.
        put_u32(body, std::uint32_t(strings.size()), msb);  // string_size
        body.insert(body.end(), strings.begin(), strings.end());
        pad4(body);
        tables.push_back({1u << 0, body});
    }
    // BDF accelerators: only fontAscent and fontDescent are read.
    {
        Bytes body;
        put_u32(body, msb ? 4u : 0u, false);  // format
        for (int i = 0; i < 8; ++i) put_u8(body, 0);  // noOverlap .. padding
        put_u32(body, std::uint32_t(ascent), msb);  // fontAscent
        put_u32(body, std::uint32_t(descent), msb);  // fontDescent
        put_u32(body, 0, msb);  // maxOverlap
        for (int i = 0; i < 24; ++i) put_u8(body, 0);  // minbounds, maxbounds
        tables.push_back({1u << 8, body});
    }
    // Metrics.
    {
        Bytes body;
        put_u32(body, (form.compressed ? 0x100u : 0u) | (msb ? 4u : 0u), false);
        // The compressed form also has a narrower glyph count, 16 bits in place of 32.
        if (form.compressed) put_u16(body, std::uint16_t(font.glyphs.size()), msb);
        else put_u32(body, std::uint32_t(font.glyphs.size()), msb);
        for (const TestGlyph& g : font.glyphs) {
            const int h = int(g.rows.size());
            // Left and right edge, advance, ascent and descent, the last two measured from the
            // baseline: 3 rows at y_offset -6 give ascent -3 and descent 6. fits_compressed tests
            // the same five values and must change with them.
            const int values[5] = {g.x_offset, g.x_offset + glyph_width(g), g.advance, h + g.y_offset, -g.y_offset};
            for (int v : values) {
                // A byte holds the value plus 0x80, so -1 is stored as 0x7F and 12 as 0x8C.
                if (form.compressed) put_u8(body, std::uint8_t(v + 0x80));
                else put_u16(body, std::uint16_t(v), msb);
            }
            if (!form.compressed) put_u16(body, 0, msb);  // attributes
        }
        pad4(body);
        tables.push_back({1u << 2, body});
    }
    // Bitmaps: each row padded, bits in the form's order, bytes swapped in
    // scan units where the byte order differs from the bit order.
    {
        Bytes body, data;
        const int pad = 1 << form.pad_index, unit = 1 << form.unit_index;
        put_u32(body, format_of(form, 0), false);
        put_u32(body, std::uint32_t(font.glyphs.size()), msb);
        std::vector<std::uint32_t> offsets;
        for (const TestGlyph& g : font.glyphs) {
            // Offsets count from the start of the bitmap data, not of the table.
            offsets.push_back(std::uint32_t(data.size()));
            const int w = glyph_width(g);
            // Bits are rounded up to whole padding units: width 17 with 2-byte padding gives 32 /
            // 16 * 2 = 4 bytes.
            const int pitch = (w + 8 * pad - 1) / (8 * pad) * pad;
            Bytes glyph(std::size_t(pitch) * g.rows.size(), 0);
            for (int r = 0; r < int(g.rows.size()); ++r)
                for (int x = 0; x < w; ++x)
                    if (pixel(g, r, x))
                        glyph[std::size_t(r * pitch + x / 8)] |= std::uint8_t(form.msb_bits ? 0x80 >> (x % 8) : 1 << (x % 8));
            // Units run through the glyph's bytes without regard to rows, so one wider than the
            // padding can span several. Bytes left over at the end stay in place: with unit 4, a
            // glyph of 6 bytes has its first four reversed and its last two kept.
            if (form.msb_bytes != form.msb_bits && unit > 1)
                for (std::size_t i = 0; i + std::size_t(unit) <= glyph.size(); i += std::size_t(unit))
                    std::reverse(glyph.begin() + long(i), glyph.begin() + long(i) + unit);
            data.insert(data.end(), glyph.begin(), glyph.end());
        }
        for (std::uint32_t o : offsets) put_u32(body, o, msb);
        // Four sizes are written, one for each padding; only the one in use is filled.
        for (int i = 0; i < 4; ++i) put_u32(body, std::uint32_t(i == form.pad_index ? data.size() : 0), msb);  // bitmapSizes
        body.insert(body.end(), data.begin(), data.end());
        pad4(body);
        tables.push_back({1u << 3, body});
    }
    // Encodings over the codes' row and column ranges.
    {
        unsigned first_col = 0xFF, last_col = 0, first_row = 0xFF, last_row = 0;
        for (const TestGlyph& g : font.glyphs) {
            // A glyph with a negative code keeps its metrics and bitmap but gets no place in the
            // encoding.
            if (g.encoding < 0) continue;
            first_col = std::min(first_col, unsigned(g.encoding & 0xFF));
            last_col = std::max(last_col, unsigned(g.encoding & 0xFF));
            first_row = std::min(first_row, unsigned(g.encoding >> 8));
            last_row = std::max(last_row, unsigned(g.encoding >> 8));
        }
        // With no encoded glyph the ranges are still inverted; they become the single code 0,
        // whose entry is 0xFFFF.
        if (first_col > last_col) first_col = last_col = first_row = last_row = 0;
        Bytes body;
        put_u32(body, msb ? 4u : 0u, false);
        put_u16(body, std::uint16_t(first_col), msb);
        put_u16(body, std::uint16_t(last_col), msb);
        put_u16(body, std::uint16_t(first_row), msb);
        put_u16(body, std::uint16_t(last_row), msb);
        put_u16(body, 0, msb);  // default_char
        // The table is a full rectangle: codes 0x41 and 0x3042 span columns 0x41 to 0x42 and rows
        // 0 to 0x30, which makes 2 * 49 = 98 entries.
        for (unsigned row = first_row; row <= last_row; ++row)
            for (unsigned col = first_col; col <= last_col; ++col) {
                // 0xFFFF stands for a code without a glyph; where two glyphs share a code, the
                // first is taken.
                std::uint16_t index = 0xFFFF;
                for (std::size_t i = 0; i < font.glyphs.size(); ++i)
                    if (font.glyphs[i].encoding == long(row << 8 | col)) { index = std::uint16_t(i); break; }
                put_u16(body, index, msb);
            }
        pad4(body);
        tables.push_back({1u << 5, body});
    }
    return tables;
}

// As bdftopcf does, metrics go compressed only where every one fits a byte.
bool fits_compressed(const TestFont& font)
{
    for (const TestGlyph& g : font.glyphs) {
        const int h = int(g.rows.size());
        // These limits are what the 0x80 bias can carry, -128 as 0 and 127 as 255. One advance of
        // 200 makes the whole font uncompressed.
        for (int v : {g.x_offset, g.x_offset + glyph_width(g), g.advance, h + g.y_offset, -g.y_offset})
            if (v < -128 || v > 127) return false;
    }
    return true;
}

// Bodies follow the table of contents in the order given, with nothing put between them, so the
// first of five starts at 8 + 16 * 5 = 88. Each body must hold at least its four format bytes,
// which are copied into its entry.
Bytes build_pcf(const std::vector<PcfTable>& tables)
{
    Bytes out = {0x01, 'f', 'c', 'p'};
    put_u32le(out, std::uint32_t(tables.size()));  // table_count
    std::uint32_t offset = 8 + 16 * std::uint32_t(tables.size());
    for (const PcfTable& t : tables) {
        put_u32le(out, t.type);
        put_u32le(out, std::uint32_t(t.body[0] | t.body[1] << 8 | t.body[2] << 16 | t.body[3] << 24));  // format
        put_u32le(out, std::uint32_t(t.body.size()));  // size
        put_u32le(out, offset);                       // offset
        offset += std::uint32_t(t.body.size());
    }
    for (const PcfTable& t : tables) out.insert(out.end(), t.body.begin(), t.body.end());
    return out;
}

Bytes build_pcf(const TestFont& font, const PcfForm& form)
{
    // Where a metric does not fit a byte, the same form is used with compressed off. A missing
    // ascent or descent counts as 0.
    return build_pcf(pcf_tables(font, form.compressed && fits_compressed(font) ? form : PcfForm{form.pad_index, form.unit_index, form.msb_bytes, form.msb_bits, false}, std::stoi(number_of(font, "FONT_ASCENT", 0)),
                                std::stoi(number_of(font, "FONT_DESCENT", 0))));
}

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes gzip_bytes(const Bytes& data, int level)
{
    z_stream s{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer.
    if (deflateInit2(&s, level, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    // Room for the worst case, since the data is compressed in a single call; any result but
    // Z_STREAM_END means it did not finish.
    Bytes out(deflateBound(&s, uLong(data.size())) + 64);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = uInt(data.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    if (deflate(&s, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

void put_u32le(Bytes& out, std::uint32_t v) { put_u32(out, v, false); }

// Overwrites four bytes in place, so offsets elsewhere stay right. at + 4 must not pass the end,
// which is not checked.
void patch_u32le(Bytes& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
