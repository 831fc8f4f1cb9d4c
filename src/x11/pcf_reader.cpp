/*
 * Reads a PCF font in two stages. read_pcf checks the table of contents, then takes properties,
 * line metrics, glyph metrics, bitmap positions and encodings into an X11Font, ending through fail
 * at damage it finds. The positions and byte orders of the records go into a PcfTables kept with
 * the font's source, so that read_pcf_boxes and keep_pcf_rows can go back to the same bytes for
 * just the glyphs asked for. Those two lean on the checks of the first stage, and the bitmap and
 * encoding steps need the glyph list that the metrics step makes.
 */
#include "x11/pcf_reader.h"

#include <algorithm>
#include <vector>

#include "cell_layout.h"

namespace {

enum : std::uint32_t {
    PCF_PROPERTIES = 1u << 0,
    PCF_ACCELERATORS = 1u << 1,
    PCF_METRICS = 1u << 2,
    PCF_BITMAPS = 1u << 3,
    PCF_BDF_ENCODINGS = 1u << 5,
    PCF_BDF_ACCELERATORS = 1u << 8,
};
// Leaves out the low byte, which holds the byte order, bit order, padding and scan unit; what
// remains tells the table's layout.
constexpr std::uint32_t PCF_FORMAT_MASK = 0xFFFFFF00u;
constexpr std::uint32_t PCF_DEFAULT_FORMAT = 0x000;
constexpr std::uint32_t PCF_ACCEL_W_INKBOUNDS = 0x100;
// The same bit as PCF_ACCEL_W_INKBOUNDS: its meaning depends on the table whose format is read.
constexpr std::uint32_t PCF_COMPRESSED_METRICS = 0x100;

struct TableEntry {
    std::uint32_t type;
    std::uint32_t format;
    // Size and offset are 32-bit in the file but held in 64 bits, so that their sum cannot wrap in
    // the overlap and end checks.
    std::uint64_t size;
    std::uint64_t offset;
};

// A table's fields in its own byte order, each read checked against the
// table's end as well as the file's.
struct TableCursor {
    const FontImage& font;
    const char* table;
    // The position in the file just past the table, not the table's length.
    std::uint64_t end;
    bool msb;
};

void require_in_table(const TableCursor& t, std::uint64_t pos, std::uint64_t count, const char* what)
{
    // Compares by subtraction, so a huge count cannot wrap a sum past the check; the first test
    // keeps the subtraction itself from going below zero.
    if (pos > t.end || count > t.end - pos) fail("%s lies outside the %s table.", what, t.table);
}

std::uint8_t table_u8(const TableCursor& t, std::uint64_t pos, const char* what)
{
    require_in_table(t, pos, 1, what);
    return read_u8(t.font, pos, what);
}

std::uint16_t table_u16(const TableCursor& t, std::uint64_t pos, const char* what)
{
    require_in_table(t, pos, 2, what);
    return t.msb ? read_u16(t.font, pos, what) : read_u16le(t.font, pos, what);
}

std::uint32_t table_u32(const TableCursor& t, std::uint64_t pos, const char* what)
{
    require_in_table(t, pos, 4, what);
    return t.msb ? read_u32(t.font, pos, what) : read_u32le(t.font, pos, what);
}

const char* table_name(std::uint32_t type)
{
    switch (type) {
    case PCF_PROPERTIES: return "PCF_PROPERTIES";
    case PCF_ACCELERATORS: return "PCF_ACCELERATORS";
    case PCF_METRICS: return "PCF_METRICS";
    case PCF_BITMAPS: return "PCF_BITMAPS";
    case PCF_BDF_ENCODINGS: return "PCF_BDF_ENCODINGS";
    case PCF_BDF_ACCELERATORS: return "PCF_BDF_ACCELERATORS";
    // The table of contents may list types this reader has no use for, and the layout checks still
    // need something to call them.
    default: return "PCF";
    }
}

std::vector<TableEntry> read_toc(const FontImage& font)
{
    const std::uint32_t table_count = read_u32le(font, 4, "PCF table count");
    if (table_count == 0) fail("the PCF font has no tables.");
    // Comes before the vector is sized, so a false table count ends here and not in a vast
    // allocation.
    require_bytes(font, 8, std::uint64_t(table_count) * 16, "PCF table of contents");
    std::vector<TableEntry> toc(table_count);
    for (std::uint32_t i = 0; i < table_count; ++i) {
        const std::uint64_t at = 8 + std::uint64_t(i) * 16;
        toc[i].type = read_u32le(font, at, "PCF table type");
        toc[i].format = read_u32le(font, at + 4, "PCF table format");
        toc[i].size = read_u32le(font, at + 8, "PCF table size");
        toc[i].offset = read_u32le(font, at + 12, "PCF table offset");
    }
    // In order of offset, each table need only be compared with the next one, and the last entry
    // is the only one that can be cut to the file's end. The sort also decides which of two tables
    // of one type find_table returns: the one that lies first.
    std::stable_sort(toc.begin(), toc.end(), [](const TableEntry& a, const TableEntry& b) { return a.offset < b.offset; });
    const std::uint64_t size = font.bytes.size();
    const std::uint64_t toc_end = 8 + std::uint64_t(table_count) * 16;
    for (std::size_t i = 0; i < toc.size(); ++i) {
        TableEntry& t = toc[i];
        if (t.offset < toc_end) fail("the %s table overlaps the table of contents.", table_name(t.type));
        // Tables may touch but not overlap: one at 100 of size 50 may be followed by one at 150,
        // not by one at 149.
        if (i + 1 < toc.size() && t.offset + t.size > toc[i + 1].offset)
            fail("the %s table overlaps the %s table.", table_name(t.type), table_name(toc[i + 1].type));
        if (t.offset > size) fail("the %s table lies outside the file.", table_name(t.type));
        // bdftopcf writes the last table at its true length, which may fall
        // short of the size in the table of contents; FreeType cuts it to the
        // file.
        if (t.offset + t.size > size) {
            if (i + 1 < toc.size()) fail("the %s table lies outside the file.", table_name(t.type));
            // In a file of 1000 bytes, a last table at 900 with a stated size of 120 is cut to
            // 100, and the cursor's end follows from that.
            t.size = size - t.offset;
        }
    }
    return toc;
}

const TableEntry* find_table(const std::vector<TableEntry>& toc, std::uint32_t type)
{
    // The pointer leads into toc, so it holds only while toc lives and is not changed.
    for (const TableEntry& t : toc)
        if (t.type == type) return &t;
    return nullptr;
}

// The table's format, and a cursor over the fields after it.
TableCursor open_table(const FontImage& font, const TableEntry& entry, std::uint32_t& format)
{
    // The byte order is not known until the format is read, so msb starts false and is set below.
    TableCursor t{font, table_name(entry.type), entry.offset + entry.size, false};
    format = [&] {
        require_in_table(t, entry.offset, 4, "table format");
        // The format word is little-endian whatever the order of the fields after it.
        return read_u32le(font, entry.offset, "table format");
    }();
    if (format != entry.format)
        fail("the %s table's format 0x%X differs from 0x%X in the table of contents.", t.table, format, entry.format);
    // Bit 2 gives the order of the table's fields: a format of 0xE has it set and is read high
    // byte first, 0xA has not.
    t.msb = (format >> 2 & 1) != 0;
    return t;
}

std::string table_string(const TableCursor& t, std::uint64_t strings, std::uint64_t string_size,
                         std::uint32_t offset, const char* what)
{
    // The offset counts from the start of the strings; with an empty string area even offset 0 is
    // refused.
    if (offset >= string_size) fail("a property's %s lies outside the PCF_PROPERTIES strings.", what);
    std::string text;
    // Stops at a zero byte or at the end of the strings, so a last string without its zero is
    // taken as it stands.
    for (std::uint64_t p = strings + offset; p < strings + string_size; ++p) {
        const std::uint8_t c = table_u8(t, p, "property string");
        if (c == 0) break;
        text += static_cast<char>(c);
    }
    return text;
}

void read_properties(const FontImage& font, const TableEntry& entry, X11Properties& out)
{
    std::uint32_t format;
    const TableCursor t = open_table(font, entry, format);
    if ((format & PCF_FORMAT_MASK) != PCF_DEFAULT_FORMAT) fail("the PCF_PROPERTIES table has format 0x%X.", format);
    const std::uint64_t base = entry.offset + 4;
    const std::uint32_t nprops = table_u32(t, base, "nprops");
    const std::uint64_t props = base + 4;
    // A property takes 9 bytes: a name offset of 4, the isStringProp byte, and a value of 4. No
    // padding stands between them, so the words are mostly unaligned and are read byte-wise.
    require_in_table(t, props, std::uint64_t(nprops) * 9, "properties");
    // The records are padded to a multiple of 4 before string_size: 3 properties take 27 bytes and
    // 1 of padding, 5 take 45 and 3, 4 take 36 and none.
    const std::uint64_t padded = props + std::uint64_t(nprops) * 9 + ((nprops & 3) ? 4 - (nprops & 3) : 0);
    const std::uint32_t string_size = table_u32(t, padded, "string_size");
    const std::uint64_t strings = padded + 4;
    require_in_table(t, strings, string_size, "property strings");
    for (std::uint32_t i = 0; i < nprops; ++i) {
        const std::uint64_t at = props + std::uint64_t(i) * 9;
        const std::string name = table_string(t, strings, string_size, table_u32(t, at, "property name"), "name");
        const bool is_string = table_u8(t, at + 4, "isStringProp") != 0;
        const std::uint32_t value = table_u32(t, at + 5, "property value");
        const PropertyField* field = find_property(name);
        // A property the tool has no field for is passed over, but its name has been checked by
        // then.
        if (!field) continue;
        // The value is an offset into the strings or a signed number, as isStringProp says. One
        // whose kind differs from the field's leaves the field as it was, and a repeated property
        // overwrites the earlier value.
        if (field->text && is_string) out.*(field->text) = table_string(t, strings, string_size, value, "value");
        if (field->number && !is_string) out.*(field->number) = static_cast<std::int32_t>(value);
    }
}

void read_accelerators(const FontImage& font, const TableEntry& entry, X11Font& out)
{
    std::uint32_t format;
    const TableCursor t = open_table(font, entry, format);
    // Both layouts hold fontAscent and fontDescent at the same place, so either is read the same
    // way.
    if ((format & PCF_FORMAT_MASK) != PCF_DEFAULT_FORMAT && (format & PCF_FORMAT_MASK) != PCF_ACCEL_W_INKBOUNDS)
        fail("the %s table has format 0x%X.", t.table, format);
    const std::uint64_t base = entry.offset + 4;
    const auto ascent = static_cast<std::int32_t>(table_u32(t, base + 8, "fontAscent"));
    const auto descent = static_cast<std::int32_t>(table_u32(t, base + 12, "fontDescent"));
    // A line this far out has no row in a cell; keeping it inside an int
    // keeps every sum with it inside 64 bits.
    if (ascent < -0x7FFF || ascent > 0x7FFF || descent < -0x7FFF || descent > 0x7FFF)
        fail("the %s table's fontAscent %d and fontDescent %d are out of range.", t.table, ascent, descent);
    out.ascent = ascent;
    out.descent = descent;
}

// Fields of an array whose bytes were checked as a whole, in the table's
// byte order: the tables of a large font hold tens of thousands of records.
std::uint16_t u16_in(std::span<const std::uint8_t> bytes, std::size_t at, bool msb)
{
    return msb ? std::uint16_t(bytes[at] << 8 | bytes[at + 1]) : std::uint16_t(bytes[at + 1] << 8 | bytes[at]);
}

std::uint32_t u32_in(std::span<const std::uint8_t> bytes, std::size_t at, bool msb)
{
    // The halves are put together in the table's order too: the bytes 12 34 56 78 give 0x12345678
    // with msb, else 0x78563412.
    return msb ? std::uint32_t(u16_in(bytes, at, true)) << 16 | u16_in(bytes, at + 2, true)
               : std::uint32_t(u16_in(bytes, at + 2, false)) << 16 | u16_in(bytes, at, false);
}

// A glyph's record in the PCF_METRICS table, in either of its forms:
// leftSideBearing, rightSideBearing, characterWidth, character ascent and
// descent, bytes less 0x80 or 16-bit words.
struct PcfMetric {
    int lsb, rsb, width, ascent, descent;
};

// Five single bytes, or six 16-bit words of which metric_in reads the first five.
std::uint64_t metric_record_bytes(bool compressed) { return compressed ? 5 : 12; }

PcfMetric metric_in(std::span<const std::uint8_t> records, std::size_t i, bool compressed, bool msb)
{
    const std::size_t at = i * std::size_t(metric_record_bytes(compressed));
    if (compressed)
        return {records[at] - 0x80, records[at + 1] - 0x80, records[at + 2] - 0x80, records[at + 3] - 0x80,
                records[at + 4] - 0x80};
    // The cast through int16_t brings back the sign: 0xFFFE is -2, not 65534.
    const auto field = [&](std::size_t k) { return int(static_cast<std::int16_t>(u16_in(records, at + 2 * k, msb))); };
    return {field(0), field(1), field(2), field(3), field(4)};
}

// Takes its length from metrics_count, not from the font's glyph list, since read_encodings may
// make that list longer than the table.
std::span<const std::uint8_t> metric_records(const FontImage& font, const PcfTables& tables)
{
    return read_span(font, tables.metrics, std::uint64_t(tables.metrics_count) * metric_record_bytes(tables.compressed_metrics),
                     "metrics");
}

void read_metrics(const FontImage& font, const TableEntry& entry, X11Font& out, PcfTables& tables)
{
    std::uint32_t format;
    const TableCursor t = open_table(font, entry, format);
    const std::uint64_t base = entry.offset + 4;
    const bool compressed = (format & PCF_FORMAT_MASK) == PCF_COMPRESSED_METRICS;
    if (!compressed && (format & PCF_FORMAT_MASK) != PCF_DEFAULT_FORMAT)
        fail("the PCF_METRICS table has format 0x%X.", format);
    // The compressed form has a 16-bit count and the other a 32-bit one, so the records begin 2 or
    // 4 bytes on.
    const std::uint32_t count = compressed ? table_u16(t, base, "metrics_count") : table_u32(t, base, "metrics_count");
    const std::uint64_t first = base + (compressed ? 2 : 4);
    const std::uint64_t record = metric_record_bytes(compressed);
    require_in_table(t, first, std::uint64_t(count) * record, "metrics");
    const auto records = read_span(font, first, std::uint64_t(count) * record, "metrics");
    // Sized only after the records were found to lie in the table, which bounds the count by the
    // bytes present.
    out.glyphs.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const PcfMetric m = metric_in(records, i, compressed, t.msb);
        // Equal bearings, or an ascent that cancels the descent, give an empty box and are
        // allowed. Once this has passed, box_of cannot give a negative width or height, which
        // pcf_pitch needs because it turns the width into an unsigned number.
        if (m.rsb < m.lsb || m.ascent < -m.descent)
            fail("glyph %u's metrics give a box of negative size (bearings %d and %d, ascent %d, descent %d).", i,
                 m.lsb, m.rsb, m.ascent, m.descent);
        // No code yet: -1 stays unless read_encodings finds one. The last field is the metrics
        // record's number, by which the glyph's box and bitmap are found later.
        out.glyphs[i] = X11Glyph{-1, m.width, i};
    }
    tables.metrics = first;
    tables.metrics_count = count;
    tables.compressed_metrics = compressed;
    tables.metrics_msb = t.msb;
}

// Bearings 1 and 9 with ascent 10 and descent 2 give a box 8 wide and 12 high, from 1 right of the
// origin and 2 below the baseline. The final 0 is rows_pos, which read_pcf_boxes fills in.
GlyphBox box_of(const PcfMetric& m) { return {m.rsb - m.lsb, m.ascent + m.descent, m.lsb, -m.descent, 0}; }

// Bytes of a glyph's row, padded.
std::uint64_t pcf_pitch(int width, int pad)
{
    // Rounds up to whole padding groups: with pad 4, a width of 9 takes 4 bytes and 33 takes 8. A
    // width of 0 takes none.
    return (std::uint64_t(width) + 8 * std::uint64_t(pad) - 1) / (8 * std::uint64_t(pad)) * std::uint64_t(pad);
}

// Where each glyph's bitmap lies, every one checked against the bitmap data,
// and the form the table's format gives its rows: padded to 1, 2, 4 or 8
// bytes, bytes swapped within scan units of 2 or 4 where the byte order is
// not the bit order, and either bit order.
void read_bitmaps(const FontImage& font, const TableEntry& entry, X11Font& out, PcfTables& tables)
{
    std::uint32_t format;
    const TableCursor t = open_table(font, entry, format);
    if ((format & PCF_FORMAT_MASK) != PCF_DEFAULT_FORMAT) fail("the PCF_BITMAPS table has format 0x%X.", format);
    const int pad = 1 << (format & 3);
    const bool msb_bits = (format >> 3 & 1) != 0;
    const int unit_index = int(format >> 4 & 3);
    if (unit_index == 3) fail("the PCF_BITMAPS table's scan unit is 8 bytes, which PCF does not have.");
    const int unit = 1 << unit_index;
    // With a unit of 1 there is nothing to swap, whatever the two orders are.
    const bool swap = t.msb != msb_bits && unit > 1;

    const std::uint64_t base = entry.offset + 4;
    const std::uint32_t count = table_u32(t, base, "glyph_count");
    // Records and offsets are paired by index, so the counts must agree. This needs the glyph list
    // as read_metrics left it, before read_encodings adds copies.
    if (count != out.glyphs.size())
        fail("the PCF_BITMAPS table has %u glyphs, the PCF_METRICS table %llu.", count,
             static_cast<unsigned long long>(out.glyphs.size()));
    const std::uint64_t offsets = base + 4;
    require_in_table(t, offsets, std::uint64_t(count) * 4, "bitmap offsets");
    const std::uint64_t sizes = offsets + std::uint64_t(count) * 4;
    // Four sizes follow the offsets, one for each padding, and the format's padding bits choose
    // the one that applies: pad 4 takes the third. The data starts after all four, hence the 16
    // below.
    const std::uint32_t data_size = table_u32(t, sizes + 4 * std::uint64_t(format & 3), "bitmapSizes");
    const std::uint64_t data = sizes + 16;
    require_in_table(t, data, data_size, "bitmap data");

    const auto records = metric_records(font, tables);
    const auto offset_fields = read_span(font, offsets, std::uint64_t(count) * 4, "bitmap offsets");
    for (std::uint32_t i = 0; i < count; ++i) {
        const GlyphBox box = box_of(metric_in(records, i, tables.compressed_metrics, tables.metrics_msb));
        const std::uint64_t offset = u32_in(offset_fields, 4 * std::size_t(i), t.msb);
        const std::uint64_t bytes = pcf_pitch(box.width, pad) * std::uint64_t(box.height);
        // The offset is tested first so that the subtraction cannot wrap. read_pcf_boxes uses
        // these offsets without testing them again.
        if (offset > data_size || bytes > data_size - offset)
            fail("glyph %u's bitmap (%llu bytes at %llu) lies outside the bitmap data.", i,
                 static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(offset));
    }
    tables.offsets = offsets;
    // Each table has its own byte order, so this is kept apart from metrics_msb.
    tables.bitmaps_msb = t.msb;
    tables.data = data;
    tables.pad = pad;
    tables.unit = unit;
    tables.msb_bits = msb_bits;
    tables.swap = swap;
}

void read_encodings(const FontImage& font, const TableEntry& entry, X11Font& out)
{
    std::uint32_t format;
    const TableCursor t = open_table(font, entry, format);
    if ((format & PCF_FORMAT_MASK) != PCF_DEFAULT_FORMAT) fail("the PCF_BDF_ENCODINGS table has format 0x%X.", format);
    const std::uint64_t base = entry.offset + 4;
    const unsigned firstCol = table_u16(t, base, "min_char_or_byte2");
    const unsigned lastCol = table_u16(t, base + 2, "max_char_or_byte2");
    const unsigned firstRow = table_u16(t, base + 4, "min_byte1");
    const unsigned lastRow = table_u16(t, base + 6, "max_byte1");
    // The default character is never drawn for a missing code; its index
    // is checked with the others.
    table_u16(t, base + 8, "default_char");
    // Must come before the sizes below are worked out: it keeps the unsigned differences from
    // wrapping and holds the grid to 256 by 256 codes.
    if (firstCol > lastCol || lastCol > 0xFF || firstRow > lastRow || lastRow > 0xFF)
        fail("the PCF_BDF_ENCODINGS table's range (columns 0x%X-0x%X, rows 0x%X-0x%X) is not one of byte codes.",
             firstCol, lastCol, firstRow, lastRow);
    const std::uint64_t indices = base + 10;
    const unsigned columns = lastCol - firstCol + 1;
    const std::uint64_t index_bytes = std::uint64_t(columns) * (lastRow - firstRow + 1) * 2;
    require_in_table(t, indices, index_bytes, "glyph indices");
    const auto index_fields = read_span(font, indices, index_bytes, "glyph indices");
    for (unsigned row = firstRow; row <= lastRow; ++row) {
        for (unsigned col = firstCol; col <= lastCol; ++col) {
            // The indices run row by row. With columns 0x21 to 0x7E there are 94 to a row, so
            // column 0x23 of the second row lies at 2 * (94 + 2) = 192.
            const std::size_t at = 2 * (std::size_t(row - firstRow) * columns + (col - firstCol));
            const unsigned index = u16_in(index_fields, at, t.msb);
            // 0xFFFF marks a code without a glyph.
            if (index == 0xFFFF) continue;
            if (index >= out.glyphs.size())
                fail("code 0x%04X's glyph index %u lies past the %llu glyphs.", row << 8 | col, index,
                     static_cast<unsigned long long>(out.glyphs.size()));
            // A glyph listed under two codes keeps the first.
            const auto code = static_cast<std::int32_t>(row << 8 | col);
            // If codes 0x2121 and 0x2122 both list glyph 5, glyph 5 gets 0x2121 and a copy with
            // 0x2122 goes to the end of the list. The copy keeps the same source, so both are
            // drawn from one record.
            if (out.glyphs[index].encoding < 0) out.glyphs[index].encoding = code;
            else out.glyphs.push_back(out.glyphs[index]), out.glyphs.back().encoding = code;
        }
    }
}

}  // namespace

bool is_pcf(const FontImage& font)
{
    // The length is tested first, so a file of under four bytes is simply no PCF font.
    return bytes_after(font, 0) >= 4 && read_u32(font, 0, "PCF header") == 0x01666370u;
}

X11Font read_pcf(const FontImage& font)
{
    const std::vector<TableEntry> toc = read_toc(font);
    const TableEntry* properties = find_table(toc, PCF_PROPERTIES);
    const TableEntry* accelerators = find_table(toc, PCF_BDF_ACCELERATORS);
    // The BDF accelerators are preferred, and the plain ones serve only where they are lacking.
    if (!accelerators) accelerators = find_table(toc, PCF_ACCELERATORS);
    const TableEntry* metrics = find_table(toc, PCF_METRICS);
    const TableEntry* bitmaps = find_table(toc, PCF_BITMAPS);
    const TableEntry* encodings = find_table(toc, PCF_BDF_ENCODINGS);
    if (!properties) fail("the PCF font has no PCF_PROPERTIES table.");
    if (!accelerators) fail("the PCF font has neither a PCF_BDF_ACCELERATORS nor a PCF_ACCELERATORS table.");
    if (!metrics) fail("the PCF font has no PCF_METRICS table.");
    if (!bitmaps) fail("the PCF font has no PCF_BITMAPS table.");
    if (!encodings) fail("the PCF font has no PCF_BDF_ENCODINGS table.");

    X11Font out{};
    PcfTables tables{};
    read_properties(font, *properties, out.properties);
    read_accelerators(font, *accelerators, out);
    // Must precede the next two: read_bitmaps needs the glyph count and the noted metrics records,
    // and read_encodings the glyphs to give codes to. read_encodings comes last because its copies
    // would upset the count read_bitmaps compares.
    read_metrics(font, *metrics, out, tables);
    read_bitmaps(font, *bitmaps, out, tables);
    read_encodings(font, *encodings, out);
    // Every position in tables counts from the start of these bytes, so the two must stay
    // together.
    out.source = font;
    out.pcf = tables;
    return out;
}

std::vector<GlyphBox> read_pcf_boxes(const X11Font& font, std::span<const std::int32_t> glyphs)
{
    // The font must come from read_pcf, which sets pcf.
    const PcfTables& tables = *font.pcf;
    const auto records = metric_records(font.source, tables);
    const auto offsets = read_span(font.source, tables.offsets, std::uint64_t(tables.metrics_count) * 4, "bitmap offsets");
    std::vector<GlyphBox> boxes;
    boxes.reserve(glyphs.size());
    for (const std::int32_t index : glyphs) {
        // Goes through source and not the glyph's own index: a copy made for a second code lies
        // past the end of the records.
        const auto i = std::size_t(font.glyphs[std::size_t(index)].source);
        GlyphBox& box = boxes.emplace_back(
            box_of(metric_in(records, i, tables.compressed_metrics, tables.metrics_msb)));
        // The table's offset counts from the bitmap data; rows_pos is a position in the file.
        box.rows_pos = tables.data + u32_in(offsets, 4 * i, tables.bitmaps_msb);
    }
    return boxes;
}

KeptGlyphs keep_pcf_rows(const X11Font& font, int ascent, std::span<const std::int32_t> glyphs,
                         std::span<const GlyphBox> boxes)
{
    const PcfTables& form = *font.pcf;
    KeptGlyphs out;
    out.glyphs.reserve(glyphs.size());
    std::vector<std::uint8_t> bits;
    // A kept row takes at most two bytes.
    if (form.swap) bits.reserve(glyphs.size() * cell_rows * 2);
    // The boxes go with the glyphs by position, boxes[k] with glyphs[k], and need the rows_pos
    // that read_pcf_boxes sets. Every glyph gets an entry, even one with nothing to show, so the
    // result keeps the same order.
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        const X11Glyph& g = font.glyphs[std::size_t(glyphs[k])];
        const GlyphBox& box = boxes[k];
        const std::uint64_t pitch = pcf_pitch(box.width, form.pad);
        const GlyphClip clip = clip_glyph(ascent, box);
        if (!form.swap) {
            // Drawn from the table as it stands, only where a cell asks for
            // the glyph.
            KeptGlyph& kept = out.glyphs.emplace_back(kept_part(g.advance, clip, box.rows_pos));
            // The whole box is described here, not just the clipped part, since the rows stay
            // where they are in the file. row_bits then gives the step from row to row, padding
            // included: a pitch of 4 bytes is 32 bits.
            kept.cell_width = box.width;
            kept.cell_height = box.height;
            kept.cell_top = clip.top;
            kept.cell_left = clip.left;
            kept.row_bits = pitch * 8;
            kept.lsb_first = !form.msb_bits;
            continue;
        }
        KeptGlyph& kept = out.glyphs.emplace_back(kept_part(g.advance, clip, bits.size()));
        // No row falls within the cell, so no bytes are added.
        if (kept.cell_height == 0) continue;
        const std::size_t row_bytes = std::size_t(kept_row_bytes(kept));
        // The new bytes are zero, so the loop below only has to set bits.
        bits.resize(kept.bits_pos + std::size_t(kept.cell_height) * row_bytes);
        // Units from the glyph's first byte, a trailing part unit left as it
        // stands, as FreeType undoes the swap. Only rows padded to less than
        // a unit make a part unit, and bdftopcf writes no such form intact.
        const std::uint64_t bytes = pitch * std::uint64_t(box.height);
        // With a pitch of 1, 3 rows and a unit of 2, the glyph has 3 bytes: the first two are
        // swapped and the third is read in place.
        const std::uint64_t whole_units = bytes / std::uint64_t(form.unit) * std::uint64_t(form.unit);
        for (int r = clip.row_first; r < clip.row_end; ++r) {
            std::uint8_t* out_row = bits.data() + kept.bits_pos + std::size_t(r - clip.row_first) * row_bytes;
            for (int x = clip.column_first; x < clip.column_end; ++x) {
                std::uint64_t at = pitch * std::uint64_t(r) + std::uint64_t(x) / 8;
                // Reverses the bytes within a unit: with a unit of 4, offsets 0, 1, 2, 3 become 3,
                // 2, 1, 0. This works because the unit is a power of two and at counts from the
                // glyph's first byte.
                if (at < whole_units) at ^= std::uint64_t(form.unit - 1);
                const std::uint8_t byte = read_u8(font.source, box.rows_pos + at, "glyph bitmap");
                // Column 10 is in the row's second byte, at bit 5 when the high bit comes first
                // and at bit 2 otherwise.
                const bool set = form.msb_bits ? (byte >> (7 - x % 8) & 1) : (byte >> (x % 8) & 1);
                // The kept rows are high bit first whatever the font's order, and begin at the
                // first kept column: with column_first 3, column 12 becomes 9 and sets 0x40 in the
                // second byte.
                if (set) out_row[(x - clip.column_first) / 8] |= std::uint8_t(0x80 >> ((x - clip.column_first) % 8));
            }
        }
    }
    // The font's own bytes, or the rows taken apart from them.
    out.bits = form.swap ? image_of(std::move(bits)) : font.source;
    return out;
}
