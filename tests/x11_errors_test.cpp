/*
 * Damages BDF and PCF fonts at chosen places and checks the exact one-line message the reader
 * gives. The BDF tests edit the text that bdf_text makes; the PCF test overwrites fields of the
 * bytes that build_pcf makes, at offsets found through the font's own table of contents. The
 * tables of cases go through expect_failures, which reads each font both plain and
 * gzip-compressed. Expected line numbers, offsets and counts follow from the two letters of
 * two_letters, so a change to those glyphs or to the builder's layout moves them.
 */
#include <gtest/gtest.h>

#include "support/fail_throws.h"
#include "x11_test_support.h"

namespace {

// Code 0x41 is the ENCODING 65 that the cases below search for, and the 4 by 5 rows give BBX 4 5 0
// 0. The first row .##. is 0110 in bits, which is 60 in the BITMAP.
const TestGlyph letter_a{0x41, 6, 0, 0, {".##.", "#..#", "####", "#..#", "#..#"}};
const TestGlyph letter_b{0x42, 6, 0, 0, {"###.", "#..#", "###.", "#..#", "###."}};

TestFont two_letters() { return test_font("Fixed", "ISO8859", "1", 10, 2, {letter_a, letter_b}); }

// Changes the first match alone, so an edit of BBX 4 5 0 0, which both letters have, damages g0
// and leaves g1 whole. A text without the match throws, so a case cannot go on with an unchanged
// font.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no " + from);
    return text.replace(at, from.size(), to);
}

// The failure is compared as a whole, not searched for a part, so wording, numbers and the final
// full stop count.
struct ErrorCase {
    const char* name;
    Bytes font;
    std::string failure;
};

void expect_failures(const std::vector<ErrorCase>& cases)
{
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure_of([&] { read_x11(c.font); }), c.failure);
        // The same damage behind gzip ends in the same line.
        EXPECT_EQ(failure_of([&] { read_x11(gzip_bytes(c.font)); }), c.failure);
    }
}

TEST(X11BdfErrors, OneLineForEachLimit)
{
    const std::string bdf = bdf_text(two_letters());
    // With the two properties and the bounding box gone, nothing is left to give the line's
    // height.
    std::string no_line = replaced(replaced(replaced(bdf, "FONT_ASCENT 10\n", ""), "FONT_DESCENT 2\n", ""),
                                   "FONTBOUNDINGBOX 8 12 0 -2\n", "");
    // Two property lines were taken out, so the count goes from 5 to 3; otherwise the header would
    // no longer agree with its list.
    no_line = replaced(no_line, "STARTPROPERTIES 5", "STARTPROPERTIES 3");
    // The long line is 8 + 65530 = 65538 bytes, just past 65535. NoChars searches for CHARS
    // between a newline and a space, so that CHARSET_REGISTRY does not match, and keeps the text
    // up to that newline. Unicode ends at 1114111, so 1114112 is the first code too high, and -2
    // is the first below the -1 that means no code. DWIDTH 32768 is likewise one more than a
    // signed 16-bit number holds.
    expect_failures({
        {"LineTooLong", bytes_of(replaced(bdf, "SIZE", "COMMENT " + std::string(65530, 'x') + "\nSIZE")),
         "BDF line 3 is longer than 65535 bytes."},
        {"PropertiesPastTheFile", bytes_of(replaced(bdf, "STARTPROPERTIES 5", "STARTPROPERTIES 100000")),
         "STARTPROPERTIES on BDF line 5 claims 100000 properties, more than the file holds."},
        {"NoEndProperties", bytes_of(replaced(replaced(bdf, "ENDPROPERTIES\n", ""), "ENDFONT\n", "")),
         "the properties from BDF line 5 have no ENDPROPERTIES."},
        {"GlyphsPastTheFile", bytes_of(replaced(bdf, "CHARS 2", "CHARS 20")),
         "CHARS on BDF line 12 claims 20 glyphs, more than the file holds."},
        {"NegativeChars", bytes_of(replaced(bdf, "CHARS 2", "CHARS -1")),
         "CHARS on BDF line 12 claims -1 glyphs, more than the file holds."},
        {"NoChars", bytes_of(bdf.substr(0, bdf.find("\nCHARS ") + 1)), "the BDF font has no CHARS line."},
        {"NoLine", bytes_of(no_line), "the BDF font has neither FONT_ASCENT and FONT_DESCENT nor FONTBOUNDINGBOX."},
        {"BitmapBeforeBbx", bytes_of(replaced(bdf, "BBX 4 5 0 0\nBITMAP", "BITMAP\nBBX 4 5 0 0")),
         "glyph g0 on BDF line 13 has BITMAP before BBX."},
        {"EndsInsideAGlyph", bytes_of(bdf.substr(0, bdf.rfind("ENDCHAR"))),
         "the BDF font ends inside glyph g1 from line 25."},
        {"EncodingPastUnicode", bytes_of(replaced(bdf, "ENCODING 65", "ENCODING 1114112")),
         "ENCODING on BDF line 14 lies outside the code range."},
        {"EncodingBelowMinusOne", bytes_of(replaced(bdf, "ENCODING 65", "ENCODING -2")),
         "ENCODING on BDF line 14 lies outside the code range."},
        {"EncodingNotANumber", bytes_of(replaced(bdf, "ENCODING 65", "ENCODING 0x41")),
         "ENCODING on BDF line 14 is not a number."},
        {"NumberPast32Bits", bytes_of(replaced(bdf, "ENCODING 65", "ENCODING 99999999999")),
         "ENCODING on BDF line 14 is out of range."},
        {"BbxMissingAField", bytes_of(replaced(bdf, "BBX 4 5 0 0", "BBX 4 5 0")),
         "BBX y offset on BDF line 17 is not a number."},
        {"BbxNegative", bytes_of(replaced(bdf, "BBX 4 5 0 0", "BBX 4 -5 0 0")),
         "BBX on BDF line 17 has a negative size."},
        {"BbxTooLarge", bytes_of(replaced(bdf, "BBX 4 5 0 0", "BBX 4 40000 0 0")),
         "BBX height on BDF line 17 is out of range."},
        {"DwidthTooLarge", bytes_of(replaced(bdf, "DWIDTH 6 0", "DWIDTH 32768 0")),
         "DWIDTH on BDF line 16 is out of range."},
        {"FontAscentNotANumber", bytes_of(replaced(bdf, "FONT_ASCENT 10", "FONT_ASCENT ten")),
         "FONT_ASCENT on BDF line 9 is not a number."},
    });
}

// The search goes on after the inserted text. When a newline becomes CR LF, the new text holds a
// newline itself, and a search from the same place would find it again without end.
std::string replaced_all(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// Line numbers count every line, blank and COMMENT ones too, however the
// lines end: LF, CRLF or a lone CR.
TEST(X11BdfErrors, LineNumbersWhateverEndsTheLines)
{
    const std::string bdf = replaced(bdf_text(two_letters()), "BBX 4 5 0 0", "BBX 4 -5 0 0");
    for (const char* end : {"\r\n", "\r"}) {
        // The second character of the CRLF string is the newline; that of the lone CR is the
        // terminating zero, which counts as false.
        SCOPED_TRACE(end[1] ? "CRLF" : "CR");
        const std::string text = replaced_all(bdf, "\n", end);
        EXPECT_EQ(failure_of([&] { read_x11(bytes_of(text)); }), "BBX on BDF line 17 has a negative size.");
        const std::string commented = replaced(text, "CHARS", std::string("COMMENT x") + end + end + "CHARS");
        EXPECT_EQ(failure_of([&] { read_x11(bytes_of(commented)); }), "BBX on BDF line 19 has a negative size.");
    }
    // A lone CR ends a line even where LFs end the others.
    EXPECT_EQ(failure_of([&] { read_x11(bytes_of(replaced(bdf, "SWIDTH 500 0\n", "SWIDTH\r500 0\n"))); }),
              "BBX on BDF line 18 has a negative size.");
}

// Every glyph's structure, code and advance are read; its box and rows only
// where a cell reaches it. A failure is the one a reading of every box in
// turn would meet: only damage wholly inside glyphs no cell reaches goes
// unread.
TEST(X11BdfErrors, BoxesOfGlyphsNoCellReaches)
{
    // U+3042 lies past ISO8859-1's codes: no cell reaches glyph g2.
    TestFont font = two_letters();
    font.glyphs.push_back({0x3042, 6, 0, 0, {"#"}});
    const std::string bdf = bdf_text(font);
    const ReadX11 plain = read_x11(bytes_of(bdf));
    // The box is the only one of 1 by 1, and ENDFONT at the end ties the text to the last glyph.
    // The damaged copy has an x for the box height, which fails as soon as it is read as a number.
    const std::string unreached_box = "BBX 1 1 0 0\nBITMAP\n80\nENDCHAR\nENDFONT";
    const std::string damaged = replaced(bdf, unreached_box, "BBX 1 x 0 0\nBITMAP\n80\nENDCHAR\nENDFONT");

    // Converted as the undamaged font is.
    const ReadX11 r = read_x11(bytes_of(damaged));
    // Stops here if the sizes differ, since the loop below indexes both fonts' cells by the same
    // n.
    ASSERT_EQ(r.cells.size(), plain.cells.size());
    for (std::size_t n = 0; n < r.cells.size(); ++n)
        ASSERT_EQ(bytes_of_cell(r.cells[n]), bytes_of_cell(plain.cells[n])) << "cell " << n;
    EXPECT_EQ(r.strikes.strikes[0].line.widthMax, plain.strikes.strikes[0].line.widthMax);

    // The glyph comes first, before damage the cells reach or the structure
    // holds: its box is then read as every box before that damage is.
    const std::string first = replaced(replaced(damaged, "STARTCHAR g2", "STARTCHAR g9"), "STARTCHAR g0",
                                       "STARTCHAR g2\nENCODING 12354\nDWIDTH 6 0\nBBX 1 x 0 0\nBITMAP\n80\n"
                                       "ENDCHAR\nSTARTCHAR g0");
    expect_failures({
        {"BeforeAReachedBox", bytes_of(replaced(first, "BBX 4 5 0 0", "BBX 4 -5 0 0")),
         "BBX height on BDF line 16 is not a number."},
        {"BeforeABadCode", bytes_of(replaced(first, "ENCODING 66", "ENCODING x")),
         "BBX height on BDF line 16 is not a number."},
        {"BeforeTheEnd", bytes_of(first.substr(0, first.rfind("ENDCHAR"))),
         "BBX height on BDF line 16 is not a number."},
        {"BeforeALongLine", bytes_of(replaced(first, "BITMAP\n60", "BITMAP\n" + std::string(70000, '0'))),
         "BBX height on BDF line 16 is not a number."},
        // A reached box first keeps its own message.
        {"AfterAReachedBox", bytes_of(replaced(damaged, "BBX 4 5 0 0", "BBX 4 -5 0 0")),
         "BBX on BDF line 17 has a negative size."},
        // widthMax needs the box of a glyph without DWIDTH.
        {"WithoutDwidth", bytes_of(replaced(damaged, "DWIDTH 6 0\nBBX 1 x", "BBX 1 x")),
         "BBX height on BDF line 40 is not a number."},
        // Only the last box counts, and an earlier one is read as met.
        {"TwoBoxes", bytes_of(replaced(bdf, unreached_box, "BBX 1 x 0 0\n" + unreached_box)),
         "BBX height on BDF line 41 is not a number."},
        // The structure of every glyph is read.
        {"UnreachedGlyphsCode", bytes_of(replaced(bdf, "ENCODING 12354", "ENCODING 0x3042")),
         "ENCODING on BDF line 38 is not a number."},
        {"UnreachedGlyphsLongRow", bytes_of(replaced(bdf, "BITMAP\n80", "BITMAP\n" + std::string(70000, '8'))),
         "BDF line 43 is longer than 65535 bytes."},
        {"UnreachedGlyphsBitmapBeforeBbx", bytes_of(replaced(bdf, "BBX 1 1 0 0\nBITMAP", "BITMAP\nBBX 1 1 0 0")),
         "glyph g2 on BDF line 37 has BITMAP before BBX."},
    });
}

TEST(X11CharsetErrors, UnknownOrMissingCharset)
{
    TestFont koi = test_font("Fixed", "KOI8", "R", 10, 2, {letter_a});
    // Both sources of a charset have to go: the FONT name loses its XLFD form, and one of the two
    // registry properties is erased, which is enough to make the pair useless.
    TestFont none = koi;
    none.properties[0].second = "fixed";
    std::erase_if(none.properties, [](const auto& p) { return p.first == "CHARSET_ENCODING"; });
    for (const bool pcf : {false, true}) {
        SCOPED_TRACE(pcf ? "PCF" : "BDF");
        expect_failures({
            {"Unknown", pcf ? build_pcf(koi) : bytes_of(bdf_text(koi)),
             "the font's charset KOI8-R is not one the tool converts (it converts JISX0208.1978-0, JISX0208.1983-0, "
             "JISX0208.1990-0, JISX0213.2000-1, JISX0213.2004-1, JISX0201.1976-0, ISO10646-1, ISO8859-1 and "
             "ISO646.1991-IRV)."},
            {"None", pcf ? build_pcf(none) : bytes_of(bdf_text(none)),
             "the font names no charset: its FONT is no XLFD name and it lacks CHARSET_REGISTRY or "
             "CHARSET_ENCODING."},
        });
    }
}

// Where table i's entry in the table of contents starts.
std::size_t toc_entry(int i) { return 8 + 16 * std::size_t(i); }
// Least significant byte first. The four bytes from at must lie inside b, as nothing here checks
// the range.
std::uint32_t u32le_at(const Bytes& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
// An entry holds type, format, size and offset, four bytes each, so the offset is 12 bytes in. For
// table 0 it is read from bytes 20 to 23 of the file.
std::size_t table_at(const Bytes& b, int i) { return u32le_at(b, toc_entry(i) + 12); }

// Tables in the builder's order.
enum { properties, accelerators, metrics, bitmaps, encodings };

// Takes the font by value and returns the changed copy, so one undamaged font serves many cases.
Bytes patched(Bytes b, std::size_t at, std::uint32_t value)
{
    patch_u32le(b, at, value);
    return b;
}

// Writes the low byte first, so it suits only tables built with msb_bytes false.
Bytes patched_u16(Bytes b, std::size_t at, std::uint16_t value)
{
    b[at] = std::uint8_t(value);
    b[at + 1] = std::uint8_t(value >> 8);
    return b;
}

TEST(X11PcfErrors, OneLineForEachLimit)
{
    // Little-endian fields throughout, so that patches need no swapping.
    const PcfForm lsb{.msb_bytes = false, .msb_bits = false};
    const Bytes pcf = build_pcf(two_letters(), lsb);
    // Uncompressed metrics have 12 bytes a glyph and 16-bit fields, which the case with a negative
    // width needs.
    const Bytes wide = build_pcf(two_letters(), {.msb_bytes = false, .msb_bits = false, .compressed = false});
    const std::uint32_t size = std::uint32_t(pcf.size());

    // Bits 4 and 5 of a bitmap format give the scan unit as a power of two: 0x30 is 3 there, hence
    // 1 << 3 = 8 bytes. The format stands both in the table of contents and at the start of the
    // table, and both are changed, or the reader would report that they differ.
    Bytes unit8 = patched(pcf, toc_entry(bitmaps) + 4, 0x30);
    patch_u32le(unit8, table_at(pcf, bitmaps), 0x30);
    // The ascent passed here goes into the accelerators in place of the font's own FONT_ASCENT of
    // 10.
    std::vector<PcfTable> tables = pcf_tables(two_letters(), lsb, 40000, 2);

    // Byte 4 of the file is the table count. Giving an entry the type 1u << 7 hides its table
    // while leaving the layout whole. The bitmap offsets start 8 bytes into their table, so + 12
    // is glyph 1's; the data are 2 glyphs of 5 one-byte rows, and 5 bytes from 6 would end at 11,
    // past 10. In the encodings the glyph indices start at + 14 with code 0x41, so + 16 belongs to
    // 0x42. Glyph 1's right bearing of 0xFFFE is -2, less than its left bearing of 0.
    expect_failures({
        {"NoTables", patched(pcf, 4, 0), "the PCF font has no tables."},
        {"TableCountPastTheFile", patched(pcf, 4, 0x10000000), "PCF table of contents lies outside the file."},
        {"CutInTheTableOfContents", Bytes(pcf.begin(), pcf.begin() + 30), "PCF table of contents lies outside the file."},
        {"LastTableOutsideTheFile", patched(pcf, toc_entry(encodings) + 12, size + 1),
         "the PCF_BDF_ENCODINGS table lies outside the file."},
        {"TableRunsIntoTheNext", patched(pcf, toc_entry(properties) + 8, 0xFFFFFFF0),
         "the PCF_PROPERTIES table overlaps the PCF_BDF_ACCELERATORS table."},
        {"TablesOverlap", patched(pcf, toc_entry(metrics) + 12, std::uint32_t(table_at(pcf, accelerators) + 4)),
         "the PCF_BDF_ACCELERATORS table overlaps the PCF_METRICS table."},
        {"TableOverTheTableOfContents", patched(pcf, toc_entry(properties) + 12, 8),
         "the PCF_PROPERTIES table overlaps the table of contents."},
        {"NoBitmaps", patched(pcf, toc_entry(bitmaps), 1u << 7), "the PCF font has no PCF_BITMAPS table."},
        {"NoEncodings", patched(pcf, toc_entry(encodings), 1u << 7), "the PCF font has no PCF_BDF_ENCODINGS table."},
        {"NoAccelerators", patched(pcf, toc_entry(accelerators), 1u << 7),
         "the PCF font has neither a PCF_BDF_ACCELERATORS nor a PCF_ACCELERATORS table."},
        {"FormatDiffersFromTheTable", patched(pcf, toc_entry(metrics) + 4, 0x104),
         "the PCF_METRICS table's format 0x100 differs from 0x104 in the table of contents."},
        {"PropertiesPastTheTable", patched(pcf, table_at(pcf, properties) + 4, 0x01000000),
         "properties lies outside the PCF_PROPERTIES table."},
        {"PropertyNameOutsideTheStrings", patched(pcf, table_at(pcf, properties) + 8, 0x00FFFFFF),
         "a property's name lies outside the PCF_PROPERTIES strings."},
        {"AscentOutOfRange", build_pcf(tables),
         "the PCF_BDF_ACCELERATORS table's fontAscent 40000 and fontDescent 2 are out of range."},
        {"MetricsPastTheTable", patched_u16(pcf, table_at(pcf, metrics) + 4, 0xFFFF),
         "metrics lies outside the PCF_METRICS table."},
        {"UncompressedMetricsPastTheTable", patched(wide, table_at(wide, metrics) + 4, 0x40000000),
         "metrics lies outside the PCF_METRICS table."},
        {"BoxOfNegativeWidth", patched_u16(wide, table_at(wide, metrics) + 8 + 12 + 2, 0xFFFE),
         "glyph 1's metrics give a box of negative size (bearings 0 and -2, ascent 5, descent 0)."},
        {"BitmapCountDiffers", patched(pcf, table_at(pcf, bitmaps) + 4, 3),
         "the PCF_BITMAPS table has 3 glyphs, the PCF_METRICS table 2."},
        {"BitmapOutsideTheData", patched(pcf, table_at(pcf, bitmaps) + 12, 0xFFFF0000),
         "glyph 1's bitmap (5 bytes at 4294901760) lies outside the bitmap data."},
        {"BitmapRunsPastTheData", patched(pcf, table_at(pcf, bitmaps) + 12, 6),
         "glyph 1's bitmap (5 bytes at 6) lies outside the bitmap data."},
        {"ScanUnitOf8", unit8, "the PCF_BITMAPS table's scan unit is 8 bytes, which PCF does not have."},
        {"ColumnsPastAByte", patched_u16(pcf, table_at(pcf, encodings) + 6, 0x100),
         "the PCF_BDF_ENCODINGS table's range (columns 0x41-0x100, rows 0x0-0x0) is not one of byte codes."},
        {"ColumnsBackwards", patched_u16(pcf, table_at(pcf, encodings) + 4, 0x43),
         "the PCF_BDF_ENCODINGS table's range (columns 0x43-0x42, rows 0x0-0x0) is not one of byte codes."},
        {"RowsPastTheTable", patched_u16(pcf, table_at(pcf, encodings) + 10, 0xFF),
         "glyph indices lies outside the PCF_BDF_ENCODINGS table."},
        {"GlyphIndexPastTheGlyphs", patched_u16(pcf, table_at(pcf, encodings) + 16, 2),
         "code 0x0042's glyph index 2 lies past the 2 glyphs."},
        {"CutInTheMetrics", Bytes(pcf.begin(), pcf.begin() + long(table_at(pcf, metrics) + 8)),
         "the PCF_METRICS table lies outside the file."},
    });
}

}  // namespace
