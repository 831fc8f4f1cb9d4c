#include "x11/bdf_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "cell_layout.h"

// BDF text is read in sections, each by a handler of its own: the header
// (up to CHARS), the properties, and each glyph. Every glyph's structure,
// code and advance are read; its box and rows only where a cell reaches it,
// with every check of a reading that decodes them all. Where that reading
// would fail, this one fails with the same line: before reporting a failure
// it checks the boxes it passed over on the way to it.

namespace {

// FreeType's BDF reader refuses longer lines; no real font comes near it.
constexpr std::size_t max_line_bytes = 65535;
// Glyph boxes, offsets and advances: far past any bitmap font, and small
// enough that sums of them stay well inside an int.
constexpr std::int64_t max_field = 32767;

// Lines of BDF text. Line numbers, which only messages need, are counted
// from the start of the text when one is said.
struct LineCursor {
    std::span<const std::uint8_t> text;
    std::size_t pos = 0;   // where the next line starts
    std::size_t line = 0;  // where the line last read starts
    // Most fonts have no CR, and a line's end is then found by its LF alone.
    bool has_cr = true;
};

bool has_cr(std::span<const std::uint8_t> text) { return std::memchr(text.data(), '\r', text.size()) != nullptr; }

// A glyph's lines are fetched this many glyphs ahead of the glyph being
// read: the glyphs the cells reach lie scattered through the text.
constexpr std::size_t fetched_ahead = 32;

// The number of the line that starts at pos: real fonts end lines with LF,
// CRLF or a lone CR.
long line_number(std::span<const std::uint8_t> text, std::size_t pos)
{
    long ends = 0;
    for (std::size_t i = 0; i < pos && i < text.size(); ++i)
        ends += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    return ends + 1;
}

long line_number(const LineCursor& in) { return line_number(in.text, in.line); }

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
template <std::size_t N>
bool starts_with_word(std::string_view line, const char (&word)[N])
{
    constexpr std::size_t n = N - 1;
    return line.size() >= n && std::memcmp(line.data(), word, n) == 0 && (line.size() == n || is_blank(line[n]));
}

// The first LF at or after pos, or the end: eight bytes at a time, where a
// byte of them is LF when it is zero after an exclusive or with LF, and the
// lowest such byte is the first (further ones may be wrongly flagged).
std::size_t find_lf(std::span<const std::uint8_t> text, std::size_t pos)
{
    const std::uint8_t* const p = text.data();
    const std::size_t size = text.size();
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        for (; size - pos >= 8; pos += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + pos, 8);
            const std::uint64_t x = word ^ (ones * '\n');
            if (const std::uint64_t found = (x - ones) & ~x & highs) return pos + std::size_t(std::countr_zero(found) / 8);
        }
    }
    while (pos < size && p[pos] != '\n') ++pos;
    return pos;
}

// Where the line from start ends: at its LF or CR.
std::size_t line_end(const LineCursor& in, std::size_t start)
{
    const std::uint8_t* const text = in.text.data();
    const std::size_t size = in.text.size();
    if (!in.has_cr) return find_lf(in.text, start);
    std::size_t end = start;
    while (end < size && text[end] != '\n' && text[end] != '\r') ++end;
    return end;
}

// The next line that says anything: real fonts carry blank lines and
// COMMENT lines anywhere, FreeType skips them all.
bool next_line(LineCursor& in, std::string_view& line)
{
    const std::uint8_t* const text = in.text.data();
    const std::size_t size = in.text.size();
    while (in.pos < size) {
        const std::size_t start = in.pos;
        const std::size_t end = line_end(in, start);
        in.line = start;
        if (end - start > max_line_bytes)
            fail("BDF line %ld is longer than %llu bytes.", line_number(in),
                 static_cast<unsigned long long>(max_line_bytes));
        in.pos = end;
        if (in.pos < size && text[in.pos] == '\r') ++in.pos;
        if (in.pos < size && text[in.pos] == '\n' && (in.pos == end || text[end] == '\r')) ++in.pos;
        line = std::string_view(reinterpret_cast<const char*>(text) + start, end - start);
        if (!line.empty() && (is_blank(line.front()) || is_blank(line.back()))) line = trimmed(line);
        if (line.empty() || (line[0] == 'C' && starts_with_word(line, "COMMENT"))) continue;
        return true;
    }
    return false;
}

// Where the ENDCHAR line after a glyph's rows starts, from the first row,
// found without reading the rows one by one: hex digits hold no 'H'. The
// end of the text where there is none.
std::size_t find_endchar(const LineCursor& in)
{
    const std::uint8_t* const text = in.text.data();
    const std::size_t size = in.text.size();
    static constexpr char word[] = "ENDCHAR";
    constexpr std::size_t h = 4;  // the H of ENDCHAR
    for (std::size_t from = in.pos + h; from < size;) {
        const void* found = std::memchr(text + from, 'H', size - from);
        if (!found) break;
        const std::size_t at = std::size_t(static_cast<const std::uint8_t*>(found) - text) - h;
        from = at + h + 1;
        if (size - at < sizeof word - 1 || std::memcmp(text + at, word, sizeof word - 1) != 0) continue;
        const std::size_t after = at + sizeof word - 1;
        if (after < size && !is_blank(char(text[after])) && text[after] != '\n' && text[after] != '\r') continue;
        std::size_t start = at;
        while (start > in.pos && is_blank(char(text[start - 1]))) --start;
        if (start > in.pos && text[start - 1] != '\n' && text[start - 1] != '\r') continue;
        return start;
    }
    return size;
}

// A decimal integer word; words is advanced past it.
std::int64_t take_number(std::string_view& words, const char* what, const LineCursor& in)
{
    std::size_t i = 0;
    while (i < words.size() && is_blank(words[i])) ++i;
    const bool negative = i < words.size() && words[i] == '-';
    if (i < words.size() && (words[i] == '-' || words[i] == '+')) ++i;
    if (i == words.size() || is_blank(words[i])) fail("%s on BDF line %ld is not a number.", what, line_number(in));
    std::int64_t value = 0;
    for (; i < words.size() && !is_blank(words[i]); ++i) {
        if (words[i] < '0' || words[i] > '9') fail("%s on BDF line %ld is not a number.", what, line_number(in));
        value = value * 10 + (words[i] - '0');
        if (value > 0x7FFFFFFF) fail("%s on BDF line %ld is out of range.", what, line_number(in));
    }
    words.remove_prefix(i);
    return negative ? -value : value;
}

std::int64_t take_field(std::string_view& words, const char* what, const LineCursor& in)
{
    const std::int64_t value = take_number(words, what, in);
    if (value < -max_field || value > max_field) fail("%s on BDF line %ld is out of range.", what, line_number(in));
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

// --- the header and its properties ---

// The lines from STARTPROPERTIES, whose words follow it, to ENDPROPERTIES.
void read_properties(LineCursor& in, std::string_view words, const FontImage& font, X11Properties& out)
{
    const std::int64_t count = take_number(words, "STARTPROPERTIES", in);
    // Each property takes a line of its own.
    if (count < 0 || std::uint64_t(count) > bytes_after(font, in.pos) / 2)
        fail("STARTPROPERTIES on BDF line %ld claims %lld properties, more than the file holds.", line_number(in),
             static_cast<long long>(count));
    const std::size_t start = in.line;
    std::string_view line;
    for (;;) {
        if (!next_line(in, line))
            fail("the properties from BDF line %ld have no ENDPROPERTIES.", line_number(in.text, start));
        const std::string_view name = first_word(line);
        if (name == "ENDPROPERTIES") break;
        const PropertyField* field = find_property(name);
        if (!field) continue;
        if (field->text) {
            out.*(field->text) = property_text(after_word(line));
        } else {
            std::string_view value = after_word(line);
            out.*(field->number) = take_field(value, field->name, in);
        }
    }
}

// The lines up to CHARS; false where the font has none.
bool read_header(LineCursor& in, const FontImage& font, X11Font& out)
{
    std::string_view line;
    bool have_box = false;
    std::int64_t box_height = 0, box_y = 0;
    while (next_line(in, line)) {
        const std::string_view key = first_word(line);
        std::string_view words = after_word(line);
        if (key == "FONT") {
            out.properties.FONT = std::string(words);
        } else if (key == "FONTBOUNDINGBOX") {
            take_field(words, "FONTBOUNDINGBOX width", in);
            box_height = take_field(words, "FONTBOUNDINGBOX height", in);
            take_field(words, "FONTBOUNDINGBOX x offset", in);
            box_y = take_field(words, "FONTBOUNDINGBOX y offset", in);
            have_box = true;
        } else if (key == "STARTPROPERTIES") {
            read_properties(in, words, font, out.properties);
        } else if (key == "CHARS") {
            const std::int64_t count = take_number(words, "CHARS", in);
            // A glyph takes at least its STARTCHAR and ENDCHAR lines.
            if (count < 0 || std::uint64_t(count) > bytes_after(font, in.pos) / 18)
                fail("CHARS on BDF line %ld claims %lld glyphs, more than the file holds.", line_number(in),
                     static_cast<long long>(count));
            out.glyphs.reserve(static_cast<std::size_t>(count));
            // The declared line: FONT_ASCENT and FONT_DESCENT, each in its
            // absence from the bounding box, as FreeType takes them.
            const X11Properties& p = out.properties;
            if ((!p.FONT_ASCENT || !p.FONT_DESCENT) && !have_box)
                fail("the BDF font has neither FONT_ASCENT and FONT_DESCENT nor FONTBOUNDINGBOX.");
            out.ascent = int(p.FONT_ASCENT ? *p.FONT_ASCENT : box_height + box_y);
            out.descent = int(p.FONT_DESCENT ? *p.FONT_DESCENT : -box_y);
            return true;
        } else if (key == "ENDFONT") {
            break;
        }
    }
    return false;
}

// --- a glyph ---

struct Box {
    int width, height, x_offset, y_offset;
};

Box take_box(std::string_view line, const LineCursor& in)
{
    std::string_view words = line.substr(3);
    Box box{};
    box.width = int(take_field(words, "BBX width", in));
    box.height = int(take_field(words, "BBX height", in));
    box.x_offset = int(take_field(words, "BBX x offset", in));
    box.y_offset = int(take_field(words, "BBX y offset", in));
    if (box.width < 0 || box.height < 0) fail("BBX on BDF line %ld has a negative size.", line_number(in));
    return box;
}

// Where a glyph's lines are.
struct GlyphLines {
    std::size_t box = 0;   // the last BBX line before BITMAP, 0 for none
    std::size_t rows = 0;  // the line after BITMAP, 0 for none
};

// The box of the BBX line at pos.
Box box_at(std::span<const std::uint8_t> text, bool has_cr, std::size_t pos)
{
    LineCursor at{text, pos, 0, has_cr};
    std::string_view line;
    next_line(at, line);
    return take_box(line, at);
}

// The glyph from the line after its STARTCHAR to its ENDCHAR: its code and
// advance. The rows are passed over, and so is the box of a glyph with
// DWIDTH, unless a second BBX line comes; in.line is where a failure was met.
void read_glyph(LineCursor& in, X11Glyph& glyph)
{
    const std::size_t startchar = in.line;
    // The glyph's name, for a message only.
    const auto name_of = [&] {
        LineCursor at{in.text, startchar, 0, in.has_cr};
        std::string_view line;
        next_line(at, line);
        return after_word(line);
    };
    GlyphLines lines;
    bool have_dwidth = false;
    std::string_view line;
    for (;;) {
        if (!next_line(in, line)) {
            in.line = in.text.size();
            const std::string_view name = name_of();
            fail("the BDF font ends inside glyph %.*s from line %ld.", int(name.size()), name.data(),
                 line_number(in.text, startchar));
        }
        // Told by its first letter before its word is compared: most lines
        // of a glyph's header say nothing this reading needs.
        const char first = line[0];
        if (first != 'E' && first != 'D' && first != 'B') continue;
        if (starts_with_word(line, "ENDCHAR")) break;
        if (starts_with_word(line, "ENCODING")) {
            std::string_view words = line.substr(8);
            std::int64_t code = take_number(words, "ENCODING", in);
            // "ENCODING -1 n" gives the glyph's code in a charset of the
            // font's own.
            if (code == -1 && !trimmed(words).empty()) code = take_number(words, "ENCODING", in);
            if (code < -1 || code > 0x10FFFF)
                fail("ENCODING on BDF line %ld lies outside the code range.", line_number(in));
            glyph.encoding = static_cast<std::int32_t>(code);
        } else if (starts_with_word(line, "DWIDTH")) {
            std::string_view words = line.substr(6);
            glyph.advance = int(take_field(words, "DWIDTH", in));
            have_dwidth = true;
        } else if (starts_with_word(line, "BBX")) {
            // Only the last box counts; an earlier one is checked as met.
            if (lines.box) box_at(in.text, in.has_cr, lines.box);
            lines.box = in.line;
            glyph.source = lines.box;
        } else if (starts_with_word(line, "BITMAP")) {
            if (!lines.box) {
                const std::string_view name = name_of();
                fail("glyph %.*s on BDF line %ld has BITMAP before BBX.", int(name.size()), name.data(),
                     line_number(in.text, startchar));
            }
            lines.rows = in.pos;
            const std::size_t endchar = find_endchar(in);
            // A stretch of rows that might hold an overlong line, or runs
            // to the end of the text, is read line by line, to fail where
            // such a line or the end is met.
            if (endchar == in.text.size() || endchar - in.pos > max_line_bytes) {
                bool closed = false;
                while (!closed && next_line(in, line)) closed = starts_with_word(line, "ENDCHAR");
                if (!closed) {
                    in.line = in.text.size();
                    const std::string_view name = name_of();
                    fail("the BDF font ends inside glyph %.*s from line %ld.", int(name.size()), name.data(),
                         line_number(in.text, startchar));
                }
                break;
            }
            in.pos = endchar;
            next_line(in, line);
            break;
        }
    }
    // Without DWIDTH FreeType advances by the box.
    if (!have_dwidth) {
        in.line = lines.box;
        glyph.advance = lines.box ? box_at(in.text, in.has_cr, lines.box).width : 0;
    }
}

// A failure met at pos, unless a box passed over before it fails first:
// the one a reading of every box in turn would have met.
[[noreturn]] void fail_as_in_turn(const X11Font& font, std::size_t pos, const std::exception_ptr& failure)
{
    for (const X11Glyph& glyph : font.glyphs) {
        if (glyph.source == 0) continue;
        if (glyph.source >= pos) break;
        box_at(font.source.bytes, font.text_has_cr, std::size_t(glyph.source));
    }
    std::rethrow_exception(failure);
}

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
    in.has_cr = has_cr(in.text);
    X11Font out{};
    out.source = font;
    out.text_has_cr = in.has_cr;
    if (!read_header(in, font, out)) fail("the BDF font has no CHARS line.");
    try {
        std::string_view line;
        while (next_line(in, line)) {
            if (starts_with_word(line, "ENDFONT")) break;
            if (!starts_with_word(line, "STARTCHAR")) continue;
            X11Glyph& glyph = out.glyphs.emplace_back(X11Glyph{-1, 0, 0});
            read_glyph(in, glyph);
        }
    } catch (const Failure&) {
        fail_as_in_turn(out, in.line, std::current_exception());
    }
    return out;
}

namespace {

// A glyph a cell reaches: its box from its last BBX line, and the line
// after the BITMAP that follows.
GlyphBox read_box(const X11Font& font, std::int32_t index)
{
    const auto from = std::size_t(font.glyphs[std::size_t(index)].source);
    if (from == 0) return {};
    Box box;
    try {
        box = box_at(font.source.bytes, font.text_has_cr, from);
    } catch (const Failure&) {
        fail_as_in_turn(font, from, std::current_exception());
    }
    // Read once already, the lines after it up to BITMAP fail nowhere.
    LineCursor in{font.source.bytes, from, 0, font.text_has_cr};
    std::string_view line;
    next_line(in, line);
    std::uint64_t rows = 0;
    while (next_line(in, line) && !starts_with_word(line, "ENDCHAR"))
        if (starts_with_word(line, "BITMAP")) {
            rows = in.pos;
            break;
        }
    return {box.width, box.height, box.x_offset, box.y_offset, rows};
}

// The lines of the glyph a cell reaches next but so many, from its BBX
// line on: with its rows they take two or three lines of cache.
void fetch_glyph(const X11Font& font, std::uint64_t from)
{
    for (std::uint64_t at = from; at < from + 192; at += 64) prefetch_bytes(font.source, at);
}

}  // namespace

std::vector<GlyphBox> read_bdf_boxes(const X11Font& font, std::span<const std::int32_t> glyphs)
{
    std::vector<GlyphBox> boxes;
    boxes.reserve(glyphs.size());
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        if (k + fetched_ahead < glyphs.size()) fetch_glyph(font, font.glyphs[std::size_t(glyphs[k + fetched_ahead])].source);
        boxes.push_back(read_box(font, glyphs[k]));
    }
    return boxes;
}

namespace {

constexpr std::array<std::int8_t, 256> hex_digits = [] {
    std::array<std::int8_t, 256> digits{};
    digits.fill(-1);
    for (int c = '0'; c <= '9'; ++c) digits[std::size_t(c)] = std::int8_t(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) digits[std::size_t(c)] = std::int8_t(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) digits[std::size_t(c)] = std::int8_t(c - 'a' + 10);
    return digits;
}();

int hex_digit(char c) { return hex_digits[static_cast<unsigned char>(c)]; }

// The next line of a glyph's rows: a line of hex digits alone, as rows
// mostly are, is told at once; any other is read as every line is.
bool next_row(LineCursor& in, std::string_view& line)
{
    const std::uint8_t* const text = in.text.data();
    std::size_t end = in.pos;
    while (end < in.text.size() && hex_digit(char(text[end])) >= 0) ++end;
    if (end == in.pos || end == in.text.size() || text[end] != '\n') return next_line(in, line);
    in.line = in.pos;
    line = std::string_view(reinterpret_cast<const char*>(text) + in.pos, end - in.pos);
    in.pos = end + 1;
    return true;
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

}  // namespace

KeptGlyphs keep_bdf_rows(const X11Font& font, int ascent, std::span<const std::int32_t> glyphs,
                         std::span<const GlyphBox> boxes)
{
    KeptGlyphs out;
    out.glyphs.reserve(glyphs.size());
    std::vector<std::uint8_t> bits;
    // A kept row takes at most two bytes.
    bits.reserve(glyphs.size() * cell_rows * 2);
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        // Boxes not read yet are read here, with each glyph's rows right
        // after its header.
        if (k + fetched_ahead < glyphs.size())
            fetch_glyph(font, boxes.empty() ? font.glyphs[std::size_t(glyphs[k + fetched_ahead])].source
                                            : boxes[k + fetched_ahead].rows_pos);
        const GlyphBox box = boxes.empty() ? read_box(font, glyphs[k]) : boxes[k];
        const GlyphClip clip = clip_glyph(ascent, box);
        KeptGlyph& kept = out.glyphs.emplace_back(
            kept_part(font.glyphs[std::size_t(glyphs[k])].advance, clip, bits.size()));
        if (box.rows_pos == 0 || kept.cell_height == 0) {
            kept.cell_height = kept.cell_width = 0;
            continue;
        }
        const std::size_t row_bytes = std::size_t(kept_row_bytes(kept));
        bits.resize(bits.size() + std::size_t(kept.cell_height) * row_bytes);
        // The reading checked every line up to ENDCHAR.
        LineCursor in{font.source.bytes, std::size_t(box.rows_pos), 0, font.text_has_cr};
        std::string_view line;
        for (int row = 0; row < clip.row_end && next_row(in, line) && !starts_with_word(line, "ENDCHAR"); ++row)
            if (row >= clip.row_first)
                put_kept_row(bits.data() + kept.bits_pos + std::size_t(row - clip.row_first) * row_bytes, line,
                             clip.column_first, clip.column_end);
    }
    out.bits = image_of(std::move(bits));
    return out;
}
