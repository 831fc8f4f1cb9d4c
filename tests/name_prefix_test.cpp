/*
 * Builds small fonts whose 'name' table holds chosen records and checks the text that
 * read_name_prefix leaves in a PrefixBuffer. The text cases go through prefix_after, which resets
 * a buffer, reads into it and turns the result into a string to compare. The cases with strings or
 * records outside the file patch or shorten a finished table and compare the failure message
 * instead. The last test runs the whole tool and looks at its output file names, where an empty
 * prefix and no prefix must give different names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sfnt/name_prefix.h"
#include "font_builder.h"
#include "support/font_image_of.h"
#include "support/fail_throws.h"
#include "support/run_tool.h"

namespace {

constexpr std::uint32_t truetype = 0x00010000;

// name IDs and platforms as the 'name' chapter numbers them
constexpr std::uint16_t unicode = 0, macintosh = 1, windows = 3;
constexpr std::uint16_t family = 1, full_name = 4, version = 5, postscript = 6;
// Windows language IDs; the Macintosh records in these tests carry 0 as their language.
constexpr std::uint16_t us_english = 0x0409, japanese = 0x0411;

struct NameFont {
    FontImage font;
    std::uint64_t name;
};

// 'name' after another table, so that positions from the file's start and
// from the table's start differ.
NameFont name_font(const Bytes& name)
{
    Bytes sfnt = build_sfnt(truetype, {{"head", Bytes(54, 0)}, {"name", name}});
    // Index 1 is 'name', second in the list above; its offset counts from the start of the file.
    return {font_image(sfnt), table_offset(sfnt, 1)};
}

// The prefix text, or a note when the bytes after it are not all zero.
std::string prefix_after(const Bytes& name)
{
    const NameFont f = name_font(name);
    PrefixBuffer prefix;
    reset_prefix(prefix);
    read_name_prefix(f.font, f.name, prefix);
    const auto length = static_cast<std::size_t>(std::find(prefix.text, prefix.text + prefix_capacity, '\0') - prefix.text);
    // With no zero in the buffer std::find gives the end pointer, so the length equals the
    // capacity.
    if (length == prefix_capacity) return "(no terminating zero)";
    for (std::size_t i = length; i < prefix_capacity; ++i)
        if (prefix.text[i] != 0) return "(byte " + std::to_string(i) + " after the text is not zero)";
    return std::string(prefix.text, length);
}

Bytes bytes(std::initializer_list<unsigned> values)
{
    Bytes b;
    for (unsigned v : values) put_u8(b, v);
    return b;
}

Bytes repeated(std::size_t count, std::uint8_t byte) { return Bytes(count, byte); }

// The first argument is taken by value, so the bytes are added to a copy and the caller's stay
// unchanged.
Bytes concat(Bytes a, const Bytes& b)
{
    put_bytes(a, b);
    return a;
}

// A candidate is a Macintosh or Windows record holding a full name or a PostScript name. The first
// one in table order whose length is not zero wins, whatever its language or which of the two
// names it holds, and it wins even if filtering leaves none of its characters.
TEST(NamePrefix, TextOfTheFirstCandidate)
{
    // The text stops at 999 characters, counted after 0xA9 and 0xAE have grown to three each. The
    // cut may fall inside such a group: 998 letters and 0xA9 end in "(", 997 letters and 0xAE end
    // in "(r".
    const std::string a999(999, 'a');
    struct Case {
        const char* name;
        std::vector<NameRecord> records;
        std::string expected;
    };
    // Strings are filtered byte by byte, not decoded as UTF-16. 'S' is stored as 0x00 0x53, of
    // which the zero is dropped and 0x53 stays; U+FF21 is 0xFF 0x21, which leaves '!'.
    const Case cases[] = {
        {"no candidate, platform 0 only",
         {{unicode, 3, 0, full_name, utf16be("Sample")}, {unicode, 3, 0, postscript, utf16be("Sample")}},
         "???"},
        {"count 0", {}, "???"},
        {"other name IDs and platforms are no candidates",
         {{windows, 1, us_english, family, utf16be("Family")},
          {2, 0, 0, full_name, ascii("ISO")},
          {macintosh, 0, 0, version, ascii("Version")},
          {windows, 1, us_english, postscript, ascii("Sample")}},
         "Sample"},
        {"Macintosh full name before the PostScript name",
         {{macintosh, 0, 0, full_name, ascii("Sample Gothic")},
          {macintosh, 0, 0, postscript, ascii("SampleGothic")}},
         "Sample Gothic"},
        {"Windows non-English record first",
         {{windows, 1, japanese, full_name, utf16be("Nihon Sample")},
          {windows, 1, us_english, full_name, utf16be("Sample")}},
         "Nihon Sample"},
        {"zero-length candidate passed over",
         {{macintosh, 0, 0, postscript, {}}, {windows, 1, us_english, full_name, utf16be("Sample")}},
         "Sample"},
        {"only dropped bytes: empty text, later records ignored",
         {{windows, 1, us_english, postscript, ascii("???")},
          {windows, 1, us_english, full_name, utf16be("Sample")}},
         ""},
        {"A:B?C", {{macintosh, 0, 0, postscript, ascii("A:B?C")}}, "ABC"},
        {"0xA9 and 0xAE", {{macintosh, 0, 0, postscript, bytes({'X', 0xA9, 'Y', 0xAE})}}, "X(c)Y(r)"},
        {"the ten dropped characters",
         {{macintosh, 0, 0, postscript, ascii("a?b*c/d\\e:f;g|h<i>j\"k")}}, "abcdefghijk"},
        {"bytes outside 0x20-0x7E",
         {{macintosh, 0, 0, postscript,
           bytes({0x00, 0x1F, 'A', 0x7F, 0x80, 0xA8, 0xAA, 0xAD, 0xAF, 0xFF, 0x20, '~', 0x0A, 'B'})}},
         "A ~B"},
        {"UTF-16BE", {{windows, 1, us_english, full_name, utf16be("Sample Gothic")}}, "Sample Gothic"},
        {"U+FF21 leaves its printable byte",
         {{windows, 1, us_english, full_name, bytes({0x00, 'X', 0xFF, 0x21, 0x00, 'Y'})}}, "X!Y"},
        {"1200 characters cut at 999", {{macintosh, 0, 0, postscript, repeated(1200, 'a')}}, a999},
        {"exactly 999 characters", {{macintosh, 0, 0, postscript, concat(repeated(996, 'a'), bytes({0xA9}))}},
         std::string(996, 'a') + "(c)"},
        {"(c) cut after its first character",
         {{macintosh, 0, 0, postscript, concat(repeated(998, 'a'), bytes({0xA9, 'b'}))}},
         std::string(998, 'a') + "("},
        {"(r) cut after its second character",
         {{macintosh, 0, 0, postscript, concat(repeated(997, 'a'), bytes({0xAE}))}},
         std::string(997, 'a') + "(r"},
        {"65535 bytes of 0xA9", {{macintosh, 0, 0, postscript, repeated(65535, 0xA9)}},
         [] {
             // 65535 is the greatest length a 16-bit field can state. Each byte grows to three
             // characters, and 333 groups make exactly 999, so here the cut falls between two
             // groups.
             std::string s;
             for (int i = 0; i < 333; ++i) s += "(c)";
             return s;
         }()},
    };
    for (const Case& k : cases) EXPECT_EQ(prefix_after(name_table(k.records)), k.expected) << k.name;
}

// No name found and a name with no text left are different results: the first keeps the mark, the
// second must clear it. Since '?' is itself a dropped character, a font's own name can never spell
// the mark.
TEST(NamePrefix, EmptyTextIsNoNoNameMark)
{
    const NameFont f = name_font(name_table({{windows, 1, us_english, postscript, ascii("???")}}));
    PrefixBuffer prefix;
    reset_prefix(prefix);
    EXPECT_TRUE(is_no_name_mark(prefix));
    read_name_prefix(f.font, f.name, prefix);
    EXPECT_FALSE(is_no_name_mark(prefix));
}

// A bad field fails the read only when the search comes to use it, so a font with damage in
// records that are no candidates still gets its name.
TEST(NamePrefix, StringsOutsideTheFile)
{
    // name header, then records at 6: record r's length at 6 + 12 r + 8, its offset at + 10
    Bytes offset_past_end = name_table({{macintosh, 0, 0, postscript, ascii("Sample")}});
    // 0xFFF0 is 65520 bytes past the start of the string storage, far beyond the end of this small
    // font.
    patch_u16(offset_past_end, 6 + 10, 0xFFF0);  // offset
    Bytes length_past_end = name_table({{macintosh, 0, 0, postscript, ascii("Sample")}});
    patch_u16(length_past_end, 6 + 8, 0xFFFF);  // length
    // The one real record is a family name, which is no candidate, so the search goes on to the
    // next of the 0x2000 records the header now claims. A candidate here would end the search
    // before it left the file.
    Bytes count_past_records = name_table({{macintosh, 0, 0, family, ascii("Sample")}});
    patch_u16(count_past_records, 2, 0x2000);  // count
    Bytes no_candidate_past_end = name_table(
        {{windows, 1, us_english, family, ascii("Family")}, {macintosh, 0, 0, full_name, ascii("Sample")}});
    patch_u16(no_candidate_past_end, 6 + 10, 0xFFF0);  // offset of the family name

    Bytes judged_fields_only = name_table({{0, 3, 0, full_name, ascii("Unicode")}});
    judged_fields_only.resize(6 + 8);  // the record ends after nameID
    // Four bytes hold just the format and the count; with no records there is no string to locate.
    Bytes count_zero = name_table({});
    count_zero.resize(4);  // no stringOffset either

    struct Case {
        const char* name;
        Bytes table;
        const char* message;
    };
    const Case cases[] = {
        {"a record cut after the fields it is judged by", judged_fields_only, "(no failure)"},
        {"count 0 needs no stringOffset", count_zero, "(no failure)"},
        {"string offset past the end", offset_past_end, "name string lies outside the file."},
        {"string length past the end", length_past_end, "name string lies outside the file."},
        {"count past the records", count_past_records, "name record lies outside the file."},
        {"a record that is no candidate is never read", no_candidate_past_end, "(no failure)"},
    };
    for (const Case& k : cases) {
        const NameFont f = name_font(k.table);
        PrefixBuffer prefix;
        reset_prefix(prefix);
        EXPECT_EQ(failure_of([&] { read_name_prefix(f.font, f.name, prefix); }), k.message) << k.name;
    }
    // Passing over the damaged record is not enough: the good one after it must still give its
    // text.
    EXPECT_EQ(prefix_after(no_candidate_past_end), "Sample");
}

// An empty prefix leaves the file name starting with the cell size, while the no-name mark is
// replaced by "sbit".
TEST(NamePrefixEndToEnd, OutputFilesAreNamedAfterTheFont)
{
    struct Case {
        const char* name;
        std::vector<NameRecord> records;
        std::string a_file;
        std::string j_file;
    };
    const Case cases[] = {
        {"name Sample", {{windows, 1, us_english, full_name, utf16be("Sample")}}, "Sample16x15A.bin",
         "Sample16x15J.bin"},
        {"empty prefix", {{windows, 1, us_english, postscript, ascii("?*?")}}, "16x15A.bin", "16x15J.bin"},
        {"no candidate", {{unicode, 3, 0, full_name, utf16be("Sample")}}, "sbit16x15A.bin", "sbit16x15J.bin"},
    };
    for (const Case& k : cases) {
        Bytes ebdt = new_ebdt();
        const Glyph a{{"###", "#.#", "###"}, 1, 3, 5};
        // The ascender 12 and descender -3 make a cell 15 rows high, hence 16x15 in the names.
        const StrikeFields strike{16, 12, -3, {make_subtable(1, 2, {{5, a}}, ebdt)}};
        const Bytes font = bitmap_font({strike}, ebdt, unicode_cmap({{0x3042, 5}}), name_table(k.records));
        ScratchDir dir;
        write_file_bytes(dir.path() / "f.ttf", font);
        const ToolRun run = run_ttf2kelmu({"f.ttf"}, dir.path());
        EXPECT_EQ(run.err, "") << k.name;
        EXPECT_EQ(run.out, "  Microsoft TrueType/OpenType\nWriting " + k.a_file + "\nWriting " + k.j_file + "\n")
            << k.name;
        EXPECT_EQ(run.status, 0) << k.name;
        std::vector<std::string> expected{k.a_file, k.j_file, "f.ttf"};
        // The place of "f.ttf" among the outputs differs by case: "Sample" and "16x15" sort before
        // it, "sbit" after it.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(list_files(dir.path()), expected) << k.name;
    }
}

}  // namespace
