/*
 * Runs the ttf2kelmu tool on font collections and compares its output, its exit status and the
 * files it leaves. Members start from member_tables or tall_member_tables, may lose a table
 * through without, and are joined by build_collection; the damaged fonts are made by patching the
 * finished bytes. collection_cases pairs each font with its expected results for the parameterized
 * test, and the last test looks into the written cells as well. The expected lines and the
 * expected file names are built from the same prefixes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_builder.h"
#include "support/cell_picture.h"
#include "support/exclamation.h"
#include "support/run_tool.h"

namespace {

const std::string collection_kind = "  Microsoft TrueTypeCollection\n";
const std::string microsoft_kind = "  Microsoft TrueType/OpenType\n";

// A member's bitmap font tables: one strike of H 15 whose '!' is the
// exclamation, named after name, or without a name.
std::vector<Table> member_tables(const std::string& name, int widthMax = 16, const Glyph& glyph = exclamation)
{
    Bytes ebdt = new_ebdt();
    // Puts the glyph's image into ebdt, so it has to run before ebdt goes into the font's tables.
    const IndexSubtable s = make_subtable(1, 2, {{1, glyph}}, ebdt);
    std::optional<Bytes> names;
    // An empty name leaves the name table out, and the files are then expected under the prefix
    // sbit.
    if (!name.empty()) names = name_table({{1, 0, 0, 6, ascii(name)}});
    // The line reaches from 12 down to -3, which makes the 15 in the file names. widthMax gives
    // the two digits before it, so 9 appears as 09x15.
    return bitmap_font_tables({{static_cast<std::uint8_t>(widthMax), 12, -3, {s}}}, ebdt, unicode_cmap({{'!', 1}}),
                              names);
}

// A member whose one strike is 18 rows by its line, and its glyph of 16 rows
// too: passed over.
std::vector<Table> tall_member_tables(const std::string& name)
{
    // The line takes 14 + 4 = 18 rows and the glyph 16, so the strike is above the limit of 15 by
    // either measure.
    Bytes ebdt = new_ebdt();
    const Glyph tall{std::vector<std::string>(16, "#"), 0, 14, 2};
    const IndexSubtable s = make_subtable(1, 2, {{1, tall}}, ebdt);
    return bitmap_font_tables({{9, 14, -4, {s}}}, ebdt, unicode_cmap({{'!', 1}}), name_table({{1, 0, 0, 6, ascii(name)}}));
}

std::vector<Table> without(std::vector<Table> tables, const std::string& tag)
{
    // Works on the caller's copy. A tag that is not in the list removes nothing and raises no
    // error, so a misspelt one would leave the member whole.
    std::erase_if(tables, [&](const Table& t) { return t.tag == tag; });
    return tables;
}

const std::string nothing_written = "  Nothing written: no strike of 15 rows or fewer\n";

std::string writing(const std::string& prefix)
{
    return "Writing " + prefix + "A.bin\nWriting " + prefix + "J.bin\n";
}

// A member's files of a name an earlier member's files had.
std::string rewriting(const std::string& prefix)
{
    const std::string note = "  (replaced a file this run wrote)\n";
    return "Writing " + prefix + "A.bin\n" + note + "Writing " + prefix + "J.bin\n" + note;
}

std::vector<std::string> files(const std::vector<std::string>& prefixes)
{
    // The input font stays in the directory and is listed too. Sorting goes by byte value, which
    // puts Alpha16x15A.bin before f.ttc and sbit16x15A.bin after it. A prefix written twice in one
    // run is given once.
    std::vector<std::string> names{"f.ttc"};
    for (const auto& p : prefixes) {
        names.push_back(p + "A.bin");
        names.push_back(p + "J.bin");
    }
    std::sort(names.begin(), names.end());
    return names;
}

// out and err are the complete streams, and files is the whole directory after the run, so an
// extra line or a stray file fails the case.
struct CollectionCase {
    const char* name;
    Bytes font;
    std::string out;
    std::string err;
    int status;
    std::vector<std::string> files;
};

Bytes cut_offset_table()
{
    Bytes font = build_collection({{0x00010000, member_tables("Alpha")}, {0x00010000, member_tables("Beta")}});
    // numFonts lies at byte 8, after the tag and the version. This many entries of 4 bytes would
    // take 256 MiB.
    patch_u32(font, 8, 0x4000000);  // numFonts: an offsetTable far past the file
    return font;
}

Bytes member_past_the_file()
{
    Bytes font = build_collection({{0x00010000, member_tables("Alpha")}, {0x00010000, member_tables("Beta")}});
    // Leaves two bytes at member 1's position, too few for an sfnt header. The case expects no
    // files from member 0 either.
    patch_u32(font, offset_table_pos(1), static_cast<std::uint32_t>(font.size()) - 2);
    return font;
}

Bytes member_directory_past_the_file()
{
    Bytes font = build_collection({{0x00010000, member_tables("Alpha")}, {0x00010000, member_tables("Beta")}});
    // Member 1's header stands in its place, claiming more tables than the file holds.
    const std::uint32_t member1 = get_u32(font, offset_table_pos(1));
    // numTables lies 4 bytes into the header, after the version, and 65535 records of 16 bytes
    // take nearly 1 MiB. The header itself still fits, so the failure comes only at member 1's
    // turn, after Alpha's files are written.
    patch_u16(font, member1 + 4, 0xFFFF);
    return font;
}

// The offsetTable lists the first member's directory at every entry: the
// members share one directory and its tables.
Bytes one_directory_listed(std::vector<Table> tables, int times)
{
    // The members are first built in full. Pointing the entries from 1 on at the first directory
    // leaves the later copies in the file with no entry that leads to them.
    std::vector<Member> members(static_cast<std::size_t>(times), Member{0x00010000, tables});
    Bytes font = build_collection(members);
    const std::uint32_t first = get_u32(font, offset_table_pos(0));
    for (int i = 1; i < times; ++i) patch_u32(font, offset_table_pos(static_cast<std::size_t>(i)), first);
    return font;
}

// Members are numbered from 0 by their place in the offsetTable, those passed over included. One
// that is not a TrueType font gets no kind line of its own, while one lacking a bitmap table gets
// it before the note. Passing over is no error: the status stays 0 even if nothing is written. A
// missing cmap does end the run, with status 1, and the members after it are not converted.
std::vector<CollectionCase> collection_cases()
{
    return {
        {"members_in_offset_table_order",
         build_collection({{0x00010000, member_tables("Alpha")}, {0x74727565, member_tables("Beta", 9)}}),
         collection_kind + microsoft_kind + writing("Alpha16x15") + "  Apple TrueType\n" + writing("Beta09x15"), "",
         0, files({"Alpha16x15", "Beta09x15"})},
        {"members_without_bitmaps_passed_over",
         build_collection({{0x4F54544F, member_tables("Cff")},
                           {0x00010000, without(member_tables("NoData"), "EBDT")},
                           {0x00010000, without(member_tables("NoLocation"), "EBLC")},
                           {0x74746366, member_tables("Nested")},
                           {0x00010000, member_tables("Alpha")}}),
         collection_kind + "  Member 0: not a TrueType font, passed over\n" + microsoft_kind +
             "  Member 1: no bitmap data table, passed over\n" + microsoft_kind +
             "  Member 2: no bitmap location table, passed over\n" +
             "  Member 3: not a TrueType font, passed over\n" + microsoft_kind + writing("Alpha16x15"),
         "", 0, files({"Alpha16x15"})},
        // A run that writes no file ends saying so, whatever passed each
        // member or strike over.
        {"nothing_written", build_collection({{0x4F54544F, member_tables("Cff")}}),
         collection_kind + "  Member 0: not a TrueType font, passed over\n" + nothing_written, "", 0, files({})},
        {"nothing_written_tall_strike_and_member_without_bitmaps",
         build_collection({{0x00010000, tall_member_tables("Tall")}, {0x00010000, without(member_tables("B"), "EBDT")}}),
         collection_kind + microsoft_kind +
             "  Strike 09x18: cell height 18 is above 15 and its glyphs need 16 rows, passed over\n" + microsoft_kind +
             "  Member 1: no bitmap data table, passed over\n" + nothing_written,
         "", 0, files({})},
        {"member_without_cmap_fails_after_the_earlier",
         build_collection({{0x00010000, member_tables("Alpha")},
                           {0x00010000, without(member_tables("Beta"), "cmap")},
                           {0x00010000, member_tables("Gamma")}}),
         collection_kind + microsoft_kind + writing("Alpha16x15") + microsoft_kind,
         "  Error: This font has no cmap-data.\n", 1, files({"Alpha16x15"})},
        {"offset_table_outside_the_file", cut_offset_table(), collection_kind,
         "  Error: offsetTable lies outside the file.\n", 1, files({})},
        {"header_cut_before_numFonts", Bytes{'t', 't', 'c', 'f', 0, 1, 0, 0, 0}, collection_kind,
         "  Error: numFonts lies outside the file.\n", 1, files({})},
        // Every member's header is proved before the first is converted.
        {"member_past_the_file", member_past_the_file(), collection_kind,
         "  Error: The sfnt header of member 1 lies outside the file.\n", 1, files({})},
        {"member_directory_past_the_file", member_directory_past_the_file(),
         collection_kind + microsoft_kind + writing("Alpha16x15") + microsoft_kind,
         "  Error: table directory lies outside the file.\n", 1, files({"Alpha16x15"})},
        {"one_directory_listed_twice", one_directory_listed(member_tables("Alpha"), 2),
         collection_kind + microsoft_kind + writing("Alpha16x15") + microsoft_kind + rewriting("Alpha16x15"), "", 0,
         files({"Alpha16x15"})},
        {"directory_without_bitmaps_listed_three_times", one_directory_listed(without(member_tables("A"), "EBLC"), 3),
         collection_kind + microsoft_kind + "  Member 0: no bitmap location table, passed over\n" + microsoft_kind +
             "  Member 1: no bitmap location table, passed over\n" + microsoft_kind +
             "  Member 2: no bitmap location table, passed over\n" + nothing_written,
         "", 0, files({})},
        {"unnamed_members", build_collection({{0x00010000, member_tables("")}, {0x00010000, member_tables("", 9)}}),
         collection_kind + microsoft_kind + writing("sbit16x15") + microsoft_kind + writing("sbit09x15"), "", 0,
         files({"sbit16x15", "sbit09x15"})},
    };
}

class CollectionEndToEnd : public ::testing::TestWithParam<CollectionCase> {};

TEST_P(CollectionEndToEnd, ConvertsEachMemberAsAFont)
{
    const CollectionCase& c = GetParam();
    // A new directory for each case keeps the files of one run out of the next one's listing.
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttc", c.font);
    const ToolRun run = run_ttf2kelmu({"f.ttc"}, dir.path());
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(list_files(dir.path()), c.files);
}

// GoogleTest wants these names unique and made of letters, digits and underscores, which binds the
// name field of each case.
INSTANTIATE_TEST_SUITE_P(Collection, CollectionEndToEnd, ::testing::ValuesIn(collection_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each member's cells come from its own tables, and a later member that
// gives the same file name overwrites the earlier's files.
TEST(CollectionEndToEnd, MembersUseTheirOwnTablesAndTheLaterWins)
{
    // An open box, unlike the exclamation, so that a cell shows which member's tables it came
    // from.
    const Glyph wide{{"####", "#..#"}, 0, 4, 5};
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttc", build_collection({{0x00010000, member_tables("Same")},
                                                             {0x00010000, member_tables("Other", 16, wide)},
                                                             {0x00010000, member_tables("Same", 16, wide)}}));
    const ToolRun run = run_ttf2kelmu({"f.ttc"}, dir.path());
    EXPECT_EQ(run.status, 0);
    // The replaced notes belong to the third member alone, whose file names repeat the first
    // one's.
    EXPECT_EQ(run.out, collection_kind + microsoft_kind + writing("Same16x15") + microsoft_kind +
                           writing("Other16x15") + microsoft_kind + rewriting("Same16x15"));
    // bottom 4 - 2 = 2 lies 5 rows above the strike's lowest: top row 15 - 2 - 5 = 8.
    const Picture wide_cell = cell_picture(5, {
        "................", "................", "................", "................", "................",
        "................", "................", "................", "####............", "#..#............",
        "................", "................", "................", "................", "................",
    });
    for (const char* name : {"Same16x15A.bin", "Other16x15A.bin"}) {
        const Bytes a = read_file_bytes(dir.path() / name);
        ASSERT_EQ(a.size(), 159u * 32) << name;
        // The A file starts at the space, so '!' is its second cell, 32 bytes in. The box in
        // Same16x15A.bin shows that the third member's file took the place of the first one's,
        // which held the exclamation.
        EXPECT_EQ(picture_of(a.data() + 32), wide_cell) << name;
    }
}

}  // namespace
