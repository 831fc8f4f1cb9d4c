/*
 * Builds small sfnt directories in memory and checks how build_table_list reads them and how
 * find_table picks an entry. Each case gives its directory as tags and offsets, which directory_of
 * turns into a font image with no tables behind it. The lookup cases compare the offset found with
 * the one expected. The other tests check that entries keep their order and values, and cut or
 * overclaim the directory to see which failure message comes.
 */
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sfnt/table_list.h"
#include "font_builder.h"
#include "support/font_image_of.h"
#include "support/fail_throws.h"

namespace {

struct Record {
    const char* tag;  // four bytes, taken as they stand
    std::uint32_t offset;
};

// Only the directory: the lookups never look at the tables themselves.
Bytes directory_bytes(const std::vector<Record>& records)
{
    Bytes b;
    put_u32(b, 0x00010000);       // sfntVersion
    put_u16(b, records.size());   // numTables
    put_u16(b, 0);                // searchRange
    put_u16(b, 0);                // entrySelector
    put_u16(b, 0);                // rangeShift
    for (const Record& r : records) {
        put_tag(b, r.tag);        // tableTag
        put_u32(b, 0);            // checksum
        put_u32(b, r.offset);     // offset
        put_u32(b, 0);            // length
    }
    return b;
}

FontImage directory_of(const std::vector<Record>& records) { return font_image(directory_bytes(records)); }

enum class Lookup { name, bitmap_data, bitmap_location, cmap };

// The tags and match rules are fixed here, so that a case names only the lookup it wants. The name
// table is taken from its first entry, the others from their last, and for the bitmap tables that
// is the last of either spelling: EBDT at 100 and bdat at 300 give 300.
std::optional<std::uint32_t> look_up(const TableList& tables, Lookup lookup)
{
    switch (lookup) {
    case Lookup::name: return find_table(tables, "name", nullptr, TableMatch::first);
    case Lookup::bitmap_data: return find_table(tables, "EBDT", "bdat", TableMatch::last);
    case Lookup::bitmap_location: return find_table(tables, "EBLC", "bloc", TableMatch::last);
    case Lookup::cmap: return find_table(tables, "cmap", nullptr, TableMatch::last);
    }
    return std::nullopt;
}

struct FindCase {
    const char* name;
    std::vector<Record> records;
    Lookup lookup;
    // nullopt means that no entry may match; 0 is an ordinary offset that must still be found.
    std::optional<std::uint32_t> offset;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// object's raw bytes.
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindTable : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindTable, TakesTheRightEntry)
{
    const FindCase& c = GetParam();
    const FontImage font = directory_of(c.records);
    const TableList tables = build_table_list(font);
    EXPECT_EQ(look_up(tables, c.lookup), c.offset);
}

// Offsets differ within a directory, so the one returned tells which entry was taken. The case
// names become part of the test names, which GoogleTest wants unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Directories, FindTable,
    ::testing::Values(
        FindCase{"NameFirstOfTwo", {{"name", 100}, {"cmap", 200}, {"name", 300}}, Lookup::name, 100},
        FindCase{"NameAsLastEntry", {{"cmap", 200}, {"EBDT", 300}, {"name", 400}}, Lookup::name, 400},
        FindCase{"NameAbsent", {{"cmap", 200}}, Lookup::name, std::nullopt},
        FindCase{"EbdtThenBdatTakesBdat", {{"EBDT", 100}, {"cmap", 200}, {"bdat", 300}}, Lookup::bitmap_data,
                 300},
        FindCase{"BdatThenEbdtTakesEbdt", {{"bdat", 100}, {"EBDT", 300}, {"cmap", 400}}, Lookup::bitmap_data,
                 300},
        FindCase{"BdatAlone", {{"cmap", 100}, {"bdat", 200}}, Lookup::bitmap_data, 200},
        FindCase{"TwoEbdtTakesLast", {{"EBDT", 100}, {"EBDT", 200}}, Lookup::bitmap_data, 200},
        FindCase{"EblcThenBlocTakesBloc", {{"EBLC", 100}, {"bloc", 200}}, Lookup::bitmap_location, 200},
        FindCase{"BlocThenEblcTakesEblc", {{"bloc", 100}, {"EBLC", 200}, {"name", 300}},
                 Lookup::bitmap_location, 200},
        FindCase{"TwoCmapsTakesLast", {{"cmap", 100}, {"name", 200}, {"cmap", 300}}, Lookup::cmap, 300},
        FindCase{"CmapAsLastEntry", {{"EBLC", 100}, {"EBDT", 200}, {"cmap", 300}}, Lookup::cmap, 300},
        FindCase{"OffsetZeroIsFound", {{"name", 100}, {"cmap", 0}}, Lookup::cmap, 0},
        FindCase{"NameAtOffsetZero", {{"name", 0}, {"name", 100}}, Lookup::name, 0},
        FindCase{"NoTables", {}, Lookup::cmap, std::nullopt},
        FindCase{"UpperCaseTagIsOther", {{"CMAP", 100}, {"Cmap", 200}}, Lookup::cmap, std::nullopt},
        FindCase{"LowerCaseTagIsOther", {{"ebdt", 100}, {"eblc", 200}, {"BDAT", 300}}, Lookup::bitmap_data,
                 std::nullopt},
        FindCase{"LowerCaseLocationIsOther", {{"eblc", 100}, {"BLOC", 200}}, Lookup::bitmap_location,
                 std::nullopt},
        FindCase{"NameInCapitalsIsOther", {{"NAME", 100}, {"Name", 200}}, Lookup::name, std::nullopt},
        // Three tag letters and a space, and tags cut short by a zero byte,
        // would match a comparison of fewer than four bytes.
        FindCase{"TrailingSpaceIsOther", {{"cma ", 100}, {"nam ", 200}}, Lookup::cmap, std::nullopt},
        FindCase{"TrailingSpaceNameIsOther", {{"nam ", 100}}, Lookup::name, std::nullopt},
        FindCase{"TrailingZeroIsOther", {{"EBD\0", 100}, {"bda\0", 200}}, Lookup::bitmap_data, std::nullopt},
        FindCase{"OtherEntriesPassedOver", {{"cmap", 100}, {"EBSC", 200}, {"EBLC", 300}, {"glyf", 400}},
                 Lookup::bitmap_location, 300}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

// 0xFFFFFFFF and 0x80000000 point far past the image, so listing must keep all 32 bits of an
// offset and not check it against the file size.
TEST(BuildTableList, KeepsDirectoryOrderTagsAndOffsets)
{
    const FontImage font = directory_of({{"name", 0xFFFFFFFF}, {"EBDT", 0}, {"cmap", 0x80000000}});
    const TableList tables = build_table_list(font);
    ASSERT_EQ(tables.size(), 3u);
    // The string comparison reads on to a zero, so the stored tag needs one after its four
    // letters.
    EXPECT_STREQ(tables[0].tag, "name");
    EXPECT_EQ(tables[0].offset, 0xFFFFFFFFu);
    EXPECT_STREQ(tables[1].tag, "EBDT");
    EXPECT_EQ(tables[1].offset, 0u);
    EXPECT_STREQ(tables[2].tag, "cmap");
    EXPECT_EQ(tables[2].offset, 0x80000000u);
}

TEST(BuildTableList, DirectoryMustLieInTheFile)
{
    // Twelve bytes of header with numTables 0: an empty directory is accepted.
    FontImage header_only = directory_of({});
    EXPECT_EQ(failure_of([&] { build_table_list(header_only); }), "(no failure)");

    Bytes short_header = directory_bytes({});
    // numTables takes bytes 4 and 5, so a length of 5 leaves only its first half.
    short_header.resize(5);
    EXPECT_EQ(failure_of([&] { build_table_list(font_image(short_header)); }), "numTables lies outside the file.");

    Bytes cut = directory_bytes({{"cmap", 100}, {"EBLC", 200}});
    // Record 1 starts at 12 + 16 = 28 and its offset takes bytes 36 to 39, so a length of 39 drops
    // the last of them.
    cut.resize(table_record_pos(1) + 11);  // the last record's offset cut short
    EXPECT_EQ(failure_of([&] { build_table_list(font_image(cut)); }), "table directory lies outside the file.");

    // checksum and length are never read: a last record without them is whole enough.
    Bytes no_length = directory_bytes({{"cmap", 100}, {"EBLC", 200}});
    // A length of 28 + 12 = 40 ends right after the offset.
    no_length.resize(table_record_pos(1) + 12);
    EXPECT_EQ(failure_of([&] { build_table_list(font_image(no_length)); }), "(no failure)");
    EXPECT_EQ(build_table_list(font_image(no_length)).back().offset, 200u);

    Bytes claims_more = directory_bytes({{"cmap", 100}});
    // This count would need 12 + 65535 * 16 = 1048572 bytes, and the directory given has 28.
    claims_more[4] = 0xFF;  // numTables 0xFFFF
    claims_more[5] = 0xFF;
    EXPECT_EQ(failure_of([&] { build_table_list(font_image(claims_more)); }), "table directory lies outside the file.");
}

}  // namespace
