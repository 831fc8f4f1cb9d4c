#include "x11/bdf_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// FreeType's BDF reader refuses longer lines; no real font comes near it.
constexpr std::size_t max_line_bytes = 65535;
// Glyph boxes, offsets and advances: far past any bitmap font, and small
// enough that sums of them stay well inside an int.
constexpr std::int64_t max_field = 32767;

struct LineCursor {
    std::span<const std::uint8_t> text;
    std::size_t pos = 0;
    long number = 0;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view first_word(std::string_view line)
{
    std::size_t end = 0;
    while (end < line.size() && !is_blank(line[end])) ++end;
    return line.substr(0, end);
}

std::string_view after_word(std::string_view line) { return trimmed(line.substr(first_word(line).size())); }

// Whether the line's first word is word, without scanning the rest of it.
bool starts_with_word(std::string_view line, std::string_view word)
{
    return line.starts_with(word) && (line.size() == word.size() || is_blank(line[word.size()]));
}

// The next line that says anything: real fonts carry CRLF ends, blank lines
// and COMMENT lines anywhere, FreeType skips them all.
bool next_line(LineCursor& in, std::string_view& line)
{
    while (in.pos < in.text.size()) {
        const std::size_t start = in.pos;
        std::size_t end = start;
        while (end < in.text.size() && in.text[end] != '\n' && in.text[end] != '\r') ++end;
        ++in.number;
        if (end - start > max_line_bytes)
            fail("BDF line %ld is longer than %llu bytes.", in.number, static_cast<unsigned long long>(max_line_bytes));
        in.pos = end;
        if (in.pos < in.text.size() && in.text[in.pos] == '\r') ++in.pos;
        if (in.pos < in.text.size() && in.text[in.pos] == '\n' && (in.pos == end || in.text[end] == '\r')) ++in.pos;
        const std::string_view whole(reinterpret_cast<const char*>(in.text.data()) + start, end - start);
        line = trimmed(whole);
        if (line.empty() || starts_with_word(line, "COMMENT")) continue;
        return true;
    }
    return false;
}

// A decimal integer word; words is advanced past it.
std::int64_t take_number(std::string_view& words, const char* what, long line)
{
    words = trimmed(words);
    const std::string_view word = first_word(words);
    words.remove_prefix(word.size());
    std::size_t i = 0;
    const bool negative = i < word.size() && word[i] == '-';
    if (i < word.size() && (word[i] == '-' || word[i] == '+')) ++i;
    if (i == word.size()) fail("%s on BDF line %ld is not a number.", what, line);
    std::int64_t value = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') fail("%s on BDF line %ld is not a number.", what, line);
        value = value * 10 + (word[i] - '0');
        if (value > 0x7FFFFFFF) fail("%s on BDF line %ld is out of range.", what, line);
    }
    return negative ? -value : value;
}

std::int64_t take_field(std::string_view& words, const char* what, long line)
{
    const std::int64_t value = take_number(words, what, line);
    if (value < -max_field || value > max_field) fail("%s on BDF line %ld is out of range.", what, line);
    return value;
}

// A property's value: a quoted string with "" for a quote in it, or the
// word as it stands.
std::string property_text(std::string_view value)
{
    if (value.empty() || value.front() != '"') return std::string(value);
    std::string text;
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] == '"') {
            if (i + 1 < value.size() && value[i + 1] == '"') {
                text += '"';
                ++i;
                continue;
            }
            break;
        }
        text += value[i];
    }
    return text;
}

void set_property(X11Properties& p, std::string_view name, std::string_view value, long line)
{
    std::optional<std::string>* text = nullptr;
    if (name == "FONT") text = &p.FONT;
    else if (name == "FAMILY_NAME") text = &p.FAMILY_NAME;
    else if (name == "ADD_STYLE_NAME") text = &p.ADD_STYLE_NAME;
    else if (name == "WEIGHT_NAME") text = &p.WEIGHT_NAME;
    else if (name == "SLANT") text = &p.SLANT;
    else if (name == "SETWIDTH_NAME") text = &p.SETWIDTH_NAME;
    else if (name == "CHARSET_REGISTRY") text = &p.CHARSET_REGISTRY;
    else if (name == "CHARSET_ENCODING") text = &p.CHARSET_ENCODING;
    if (text) {
        *text = property_text(value);
        return;
    }
    std::optional<std::int64_t>* number = nullptr;
    if (name == "FONT_ASCENT") number = &p.FONT_ASCENT;
    else if (name == "FONT_DESCENT") number = &p.FONT_DESCENT;
    if (number) {
        std::string_view words = value;
        *number = take_field(words, std::string(name).c_str(), line);
    }
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// How many of the row's first wanted characters are hex digits in a run: a
// row that ends early, or at a character that is no hex digit, is zero from
// there, as FreeType reads it.
std::size_t hex_digits_of(std::string_view row, std::size_t wanted)
{
    std::size_t n = 0;
    while (n < row.size() && n < wanted && hex_digit(row[n]) >= 0) ++n;
    return n;
}

// The pixels of columns [first, end) of a hex row, at most a cell's width,
// as the kept row's bytes, leftmost pixel in the first byte's top bit.
void put_kept_row(std::uint8_t* out, std::string_view row, int first, int end)
{
    const std::size_t nibble_first = std::size_t(first) / 4, nibble_end = (std::size_t(end) + 3) / 4;
    const std::size_t digits = hex_digits_of(row, nibble_end);
    std::uint64_t window = 0;  // nibbles [nibble_first, nibble_end), the missing ones zero
    for (std::size_t n = nibble_first; n < nibble_end; ++n)
        window = window << 4 | std::uint64_t(n < digits ? hex_digit(row[n]) : 0);
    const int width = end - first;
    const int below = int(4 * (nibble_end - nibble_first)) - (first - int(4 * nibble_first)) - width;
    const std::uint32_t pixels = std::uint32_t(window >> below) & ((std::uint32_t(1) << width) - 1);
    const int bytes = (width + 7) / 8;
    const std::uint32_t aligned = pixels << (8 * bytes - width);
    for (int b = 0; b < bytes; ++b) out[b] = std::uint8_t(aligned >> (8 * (bytes - 1 - b)));
}

struct GlyphState {
    std::string name;
    X11Glyph glyph{};
    bool have_bbx = false;
    bool have_dwidth = false;
    long line = 0;
};

}  // namespace

bool is_bdf(const FontImage& font)
{
    static constexpr char magic[] = "STARTFONT";
    const std::size_t n = sizeof magic - 1;
    if (bytes_after(font, 0) < n) return false;
    const auto head = read_span(font, 0, n, "BDF header");
    return std::memcmp(head.data(), magic, n) == 0;
}

X11Font read_bdf(const FontImage& font)
{
    LineCursor in{read_span(font, 0, font.bytes.size(), "BDF text")};
    X11Font out{};
    std::string_view line;
    bool have_box = false;
    std::int64_t box_height = 0, box_y = 0;
    bool have_chars = false;

    while (!have_chars && next_line(in, line)) {
        const std::string_view key = first_word(line);
        std::string_view words = after_word(line);
        if (key == "FONT") {
            out.properties.FONT = std::string(words);
        } else if (key == "FONTBOUNDINGBOX") {
            take_field(words, "FONTBOUNDINGBOX width", in.number);
            box_height = take_field(words, "FONTBOUNDINGBOX height", in.number);
            take_field(words, "FONTBOUNDINGBOX x offset", in.number);
            box_y = take_field(words, "FONTBOUNDINGBOX y offset", in.number);
            have_box = true;
        } else if (key == "STARTPROPERTIES") {
            const std::int64_t count = take_number(words, "STARTPROPERTIES", in.number);
            // Each property takes a line of its own.
            if (count < 0 || std::uint64_t(count) > bytes_after(font, in.pos) / 2)
                fail("STARTPROPERTIES on BDF line %ld claims %lld properties, more than the file holds.", in.number,
                     static_cast<long long>(count));
            const long start = in.number;
            for (;;) {
                if (!next_line(in, line)) fail("the properties from BDF line %ld have no ENDPROPERTIES.", start);
                if (first_word(line) == "ENDPROPERTIES") break;
                set_property(out.properties, first_word(line), after_word(line), in.number);
            }
        } else if (key == "CHARS") {
            const std::int64_t count = take_number(words, "CHARS", in.number);
            // A glyph takes at least its STARTCHAR and ENDCHAR lines.
            if (count < 0 || std::uint64_t(count) > bytes_after(font, in.pos) / 18)
                fail("CHARS on BDF line %ld claims %lld glyphs, more than the file holds.", in.number,
                     static_cast<long long>(count));
            out.glyphs.reserve(static_cast<std::size_t>(count));
            have_chars = true;
        } else if (key == "ENDFONT") {
            break;
        }
    }
    if (!have_chars) fail("the BDF font has no CHARS line.");

    // The declared line: FONT_ASCENT and FONT_DESCENT, each in its absence
    // from the bounding box, as FreeType takes them.
    if ((!out.properties.FONT_ASCENT || !out.properties.FONT_DESCENT) && !have_box)
        fail("the BDF font has neither FONT_ASCENT and FONT_DESCENT nor FONTBOUNDINGBOX.");
    out.ascent = int(out.properties.FONT_ASCENT ? *out.properties.FONT_ASCENT : box_height + box_y);
    out.descent = int(out.properties.FONT_DESCENT ? *out.properties.FONT_DESCENT : -box_y);

    bool ended = false;
    while (!ended && next_line(in, line)) {
        const std::string_view key = first_word(line);
        if (key == "ENDFONT") {
            ended = true;
            continue;
        }
        if (key != "STARTCHAR") continue;
        GlyphState g;
        g.name = std::string(after_word(line));
        g.line = in.number;
        g.glyph.encoding = -1;
        bool in_bitmap = false;
        bool closed = false;
        while (!closed && next_line(in, line)) {
            if (starts_with_word(line, "ENDCHAR")) {
                closed = true;
                continue;
            }
            if (in_bitmap) continue;
            const std::string_view word = first_word(line);
            if (word == "ENCODING") {
                std::string_view words = after_word(line);
                std::int64_t code = take_number(words, "ENCODING", in.number);
                // "ENCODING -1 n" gives the glyph's code in a charset of
                // the font's own.
                if (code == -1 && !trimmed(words).empty()) code = take_number(words, "ENCODING", in.number);
                if (code < -1 || code > 0x10FFFF)
                    fail("ENCODING on BDF line %ld lies outside the code range.", in.number);
                g.glyph.encoding = code;
            } else if (word == "DWIDTH") {
                std::string_view words = after_word(line);
                g.glyph.advance = int(take_field(words, "DWIDTH", in.number));
                g.have_dwidth = true;
            } else if (word == "BBX") {
                std::string_view words = after_word(line);
                g.glyph.width = int(take_field(words, "BBX width", in.number));
                g.glyph.height = int(take_field(words, "BBX height", in.number));
                g.glyph.x_offset = int(take_field(words, "BBX x offset", in.number));
                g.glyph.y_offset = int(take_field(words, "BBX y offset", in.number));
                if (g.glyph.width < 0 || g.glyph.height < 0)
                    fail("BBX on BDF line %ld has a negative size.", in.number);
                g.have_bbx = true;
            } else if (word == "BITMAP") {
                if (!g.have_bbx) fail("glyph %s on BDF line %ld has BITMAP before BBX.", g.name.c_str(), g.line);
                g.glyph.rows_pos = in.pos;
                in_bitmap = true;
            }
        }
        if (!closed) fail("the BDF font ends inside glyph %s from line %ld.", g.name.c_str(), g.line);
        // Without DWIDTH FreeType advances by the box.
        if (!g.have_dwidth) g.glyph.advance = g.glyph.width;
        out.glyphs.push_back(g.glyph);
    }
    out.source = font;
    return out;
}

KeptGlyphs keep_bdf_rows(const X11Font& font, int ascent, std::span<const std::int32_t> glyphs)
{
    KeptGlyphs out;
    out.glyphs.reserve(glyphs.size());
    std::vector<std::uint8_t> bits;
    for (const std::int32_t index : glyphs) {
        const X11Glyph& g = font.glyphs[std::size_t(index)];
        const GlyphClip clip = clip_glyph(ascent, g.width, g.height, g.x_offset, g.y_offset);
        KeptGlyph& kept = out.glyphs.emplace_back(kept_part(g, clip, bits.size()));
        if (g.rows_pos == 0 || kept.cell_height == 0) {
            kept.cell_height = kept.cell_width = 0;
            continue;
        }
        const std::size_t row_bytes = std::size_t(kept_row_bytes(kept));
        bits.resize(bits.size() + std::size_t(kept.cell_height) * row_bytes);
        // The reading checked every line up to ENDCHAR.
        LineCursor in{font.source.bytes, std::size_t(g.rows_pos)};
        std::string_view line;
        for (int row = 0; row < clip.row_end && next_line(in, line) && !starts_with_word(line, "ENDCHAR"); ++row)
            if (row >= clip.row_first)
                put_kept_row(bits.data() + kept.bits_pos + std::size_t(row - clip.row_first) * row_bytes, line,
                             clip.column_first, clip.column_end);
    }
    out.bits = image_of(std::move(bits));
    return out;
}
