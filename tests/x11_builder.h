#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// X11 fonts made field by field for the tests: BDF text and PCF binary from
// one description, so that a broken font is as easy to make as a good one.

using Bytes = std::vector<std::uint8_t>;

struct TestGlyph {
    long encoding;              // -1 for none
    int advance;
    int x_offset;
    int y_offset;
    std::vector<std::string> rows;  // '#' set, anything else clear; the box is the longest row
    int width = -1;             // the box width, -1 for the rows' width
};

struct TestFont {
    std::vector<std::pair<std::string, std::string>> properties;  // name, value (quoted when a string)
    std::vector<TestGlyph> glyphs;
    int bbx_width = 8, bbx_height = 12, bbx_x = 0, bbx_y = -2;
};

int glyph_width(const TestGlyph& glyph);

// A font with FONT, FAMILY_NAME and the charset, FONT_ASCENT and FONT_DESCENT.
TestFont test_font(const std::string& family, const std::string& registry, const std::string& encoding,
                   int ascent, int descent, std::vector<TestGlyph> glyphs);

// The BDF text; extra_header lines go before STARTPROPERTIES.
std::string bdf_text(const TestFont& font, const std::string& extra_header = "");

struct PcfForm {
    int pad_index = 0;         // rows padded to 1 << pad_index bytes
    int unit_index = 0;        // scan unit of 1 << unit_index bytes
    bool msb_bytes = true;
    bool msb_bits = true;
    bool compressed = true;    // compressed metrics
};

struct PcfTable {
    std::uint32_t type;
    Bytes body;  // the format first
};

// PCF tables: properties, BDF accelerators (ascent, descent from the font's
// FONT_ASCENT and FONT_DESCENT, unless given), metrics, bitmaps and encodings.
std::vector<PcfTable> pcf_tables(const TestFont& font, const PcfForm& form, int ascent, int descent);

// Tables laid out one after another behind their table of contents.
Bytes build_pcf(const std::vector<PcfTable>& tables);
Bytes build_pcf(const TestFont& font, const PcfForm& form = {});

Bytes bytes_of(const std::string& text);
Bytes gzip_bytes(const Bytes& data, int level = 6);

void put_u32le(Bytes& out, std::uint32_t v);
void patch_u32le(Bytes& out, std::size_t at, std::uint32_t v);
