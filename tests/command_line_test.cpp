/*
 * Runs the ttf2kelmu tool on small fonts built in memory and compares its output text, exit status
 * and the files it leaves with exact expectations. command_line_cases builds a table of rows,
 * GoogleTest makes one test of each, and the Run body lays out a fresh scratch directory, starts
 * the tool there and checks the four results. The expected texts are shared constants, so a
 * reworded message in the tool is changed here once for the rows that use it. A separate test
 * merges the two output streams to check the order of their lines.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if KELMU_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

#include "cell_layout.h"
#include "font_builder.h"
#include "support/exclamation.h"
#include "support/run_tool.h"

namespace {

// Stands alone on standard error when only the count of fonts is wrong; a faulty option adds a
// third line through usage_for.
const std::string usage =
    "ttf2kelmu version 1.0 - Convert embedded bitmap data of TrueType font to kelmu font\n"
    "usage:  ttf2kelmu file.ttf\n";
// The first line, then what draws outlines: the FreeType the build uses.
const std::string version_lines =
#if KELMU_HAVE_FREETYPE
    "ttf2kelmu 1.0\nFreeType " + std::to_string(FREETYPE_MAJOR) + "." + std::to_string(FREETYPE_MINOR) + "." +
    std::to_string(FREETYPE_PATCH) + "\n";
#else
    "ttf2kelmu 1.0\nbuilt without FreeType\n";
#endif
// Appends the fault as a third, indented line: usage_for("-d needs a folder") ends with "  -d
// needs a folder; ttf2kelmu --help lists the options".
std::string usage_for(const std::string& fault) { return usage + "  " + fault + "; ttf2kelmu --help lists the options\n"; }
// Compared byte for byte with standard output, so a change to an option, a space or a line break
// in the tool's help has to be made here too.
const std::string help =
    "ttf2kelmu version 1.0 - Convert embedded bitmap data of TrueType font to kelmu font\n"
    "usage:  ttf2kelmu [-d DIR] [-n NAME] [-a FONT2] [-s SIZES] file.ttf\n"
    "\n"
    "Reads one font, of any of these kinds, told by its content:\n"
    "  TrueType or OpenType with bitmaps and their collections, BDF, PCF, FONTX2,\n"
    "  or any of them gzip-compressed\n"
    "and writes the A and J kelmu files of every strike no taller than 15 pixels.\n"
    "\n"
    "  -d DIR, --output-dir DIR  write the files into DIR, which must exist\n"
    "                            (default: the current folder)\n"
    "  -n NAME, --name NAME      begin the files' names with NAME in place of the\n"
    "                            font's name: NAME12x12A.bin and so on\n"
    "  -a FONT2, --ank FONT2     take every A file's cells from FONT2's strike of\n"
    "                            the same cell height (the A half of a pair)\n"
    "  -s SIZES, --size SIZES    draw the font's outlines at these pixel sizes in\n"
    "                            place of its bitmaps: whole sizes from 4 to 64,\n"
    "                            comma-separated, each once (e.g. -s 10,12,14)\n"
    "  --hinting font|auto|none  with -s: hint the glyphs by the font's own\n"
    "                            instructions (default), by FreeType's\n"
    "                            auto-hinter, or not at all\n"
    "  -h, --help                print this text and exit\n"
    "  -V, --version             print the version and exit\n"
    "  --                        end of options: a font named -x is then just -x\n";
// Printed to standard output as soon as the kind is known, so rows that fail later still expect it
// there, with the error on the other stream.
const std::string microsoft_kind = "  Microsoft TrueType/OpenType\n";
// Expected when either the location table or the data table is absent: one without the other is as
// good as none.
const std::string no_bitmap = "  Error: This font has no bitmap-data.\n";
// A file of no kind the tool reads is told which kinds it does read.
const std::string not_truetype =
    "  Error: This file is not a TrueTypeFont (it is none of the kinds the tool reads: TrueType or OpenType with "
    "bitmaps and their collections, BDF, PCF, FONTX2, or any of them gzip-compressed).\n";
// Goes to standard output with status 0: a font without a usable strike is not a failure.
const std::string nothing_written = "  Nothing written: no strike of 15 rows or fewer\n";
// The names carry the strike's widthMax and cell height, here 16 and 12 - (-3) = 15, and the A
// file is announced before the J file.
const std::string wrote_16x15 = "Writing sbit16x15A.bin\nWriting sbit16x15J.bin\n";
// Also the expected listing for rows that hold a fonts folder, so these rows count on list_files
// leaving folders out.
const std::vector<std::string> only_font = {"f.ttf"};
const std::vector<std::string> font_and_16x15 = {"f.ttf", "sbit16x15A.bin", "sbit16x15J.bin"};

// What stands in the scratch directory under the name the row passes.
enum class Input { font_file, directory, unreadable_font, font_named_help };

// Rows fill this by position, so a field added or moved here shifts the meaning of every row's
// values.
struct CommandLineCase {
    // Becomes part of the test's name, for which GoogleTest wants unique names of letters, digits
    // and underscores.
    std::string name;
    std::vector<std::string> args;
    // nullopt leaves the directory without f.ttf, while an empty Bytes writes a file of zero
    // length; MissingPath and ZeroLengthFile depend on that difference.
    std::optional<Bytes> font;  // written as f.ttf
    // Says what is set up besides the font; font_file adds nothing, so it also serves rows without
    // a font.
    Input input;
    std::string out;
    std::string err;
    int status;
    std::vector<std::string> files;  // the directory after the run, sorted
};

// GoogleTest finds this by argument-dependent lookup when it describes a parameter; without it the
// row would be shown as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

// One strike of widthMax 16 and H = 12 - (-3) = 15, with glyph 5 for U+3042.
struct StrikeTables {
    // Its subtables point at images by their position in ebdt, so the two must come from the same
    // build.
    Bytes eblc;
    Bytes ebdt;
    Bytes cmap;
};

// Gives the smallest sound input: one strike with one glyph and one mapped character, from which
// the rows make their good and damaged fonts.
StrikeTables one_strike_tables()
{
    Bytes ebdt = new_ebdt();
    // Bearings 1 and 3 and advance 5: three rows from bearingY 3 put the glyph's bottom at 3 - 3 =
    // 0, on the baseline. The tests here check names and messages, not these pixels.
    Glyph a{{"###", "#.#", "###"}, 1, 3, 5};
    // Index format 1 with image format 2. The height of 15 is the tallest the tool converts, so
    // this strike sits right on the limit.
    StrikeFields strike{16, 12, -3, {make_subtable(1, 2, {{5, a}}, ebdt)}};
    return {build_eblc({strike}), ebdt, unicode_cmap({{0x3042, 5}})};
}

// Used where the arguments are under test: since the font itself converts, a failing row must owe
// its failure to the command line or the file's surroundings.
Bytes good_font()
{
    const StrikeTables t = one_strike_tables();
    return build_sfnt(0x00010000, {{"cmap", t.cmap}, {"EBLC", t.eblc}, {"EBDT", t.ebdt}});
}

// Gives 4 + 4 * 2 = 12 bytes with no table records after them, whatever numTables claims. Passing
// another kind's tag as the version makes a stub of that kind; for a collection, the last four
// zero bytes are then its numFonts.
Bytes header_bytes(std::uint32_t version, unsigned numTables)
{
    Bytes b;
    put_u32(b, version);    // sfntVersion
    put_u16(b, numTables);  // numTables
    put_u16(b, 0);          // searchRange
    put_u16(b, 0);          // entrySelector
    put_u16(b, 0);          // rangeShift
    return b;
}

std::vector<CommandLineCase> command_line_cases()
{
    // Shared by the damaged fonts below, so each differs from a sound one only in its version, its
    // list of tables or the bytes patched.
    const StrikeTables t = one_strike_tables();
    std::vector<CommandLineCase> cases;

    cases.push_back({"NoArgument", {}, std::nullopt, Input::font_file, "", usage, 1, {}});
    // The same sound font twice: the count is judged, not whether the paths differ, and nothing is
    // converted.
    cases.push_back({"TwoArguments", {"f.ttf", "f.ttf"}, good_font(), Input::font_file, "", usage, 1,
                     only_font});
    // The folder is joined to the name with a slash in the printed line. The listing here covers
    // the scratch directory alone; the contents of fonts are checked in the test body.
    cases.push_back({"OutputDir", {"-d", "fonts", "f.ttf"}, good_font(), Input::directory,
                     microsoft_kind + "Writing fonts/sbit16x15A.bin\nWriting fonts/sbit16x15J.bin\n", "", 0,
                     only_font});
    // Options may follow the font, and a long option may carry its value after an equals sign.
    cases.push_back({"OutputDirAfterTheFont", {"f.ttf", "--output-dir=fonts"}, good_font(), Input::directory,
                     microsoft_kind + "Writing fonts/sbit16x15A.bin\nWriting fonts/sbit16x15J.bin\n", "", 0,
                     only_font});
    // The part after the last colon is the system's own text for the error, so it depends on the
    // platform's wording.
    cases.push_back({"MissingPath", {"missing.ttf"}, std::nullopt, Input::font_file, "",
                     "  Error: cannot open 'missing.ttf': No such file or directory\n", 1, {}});
    // An empty argument still counts as a font, so the fault is a failed open and not the usage
    // text of NoArgument.
    cases.push_back({"EmptyPath", {""}, std::nullopt, Input::font_file, "",
                     "  Error: cannot open '': No such file or directory\n", 1, {}});
    // Linux lets a folder be opened for reading and fails only at the read, yet the message must
    // be the same cannot-open one.
    cases.push_back({"DirectoryAsPath", {"fonts"}, std::nullopt, Input::directory, "",
                     "  Error: cannot open 'fonts': Is a directory\n", 1, {}});
    cases.push_back({"UnreadableFile", {"f.ttf"}, good_font(), Input::unreadable_font, "",
                     "  Error: cannot open 'f.ttf': Permission denied\n", 1, only_font});

    // Options.
    cases.push_back({"Help", {"--help"}, std::nullopt, Input::font_file, help, "", 0, {}});
    cases.push_back({"HelpShort", {"-h"}, good_font(), Input::font_file, help, "", 0, only_font});
    cases.push_back({"Version", {"--version"}, std::nullopt, Input::font_file, version_lines, "", 0, {}});
    cases.push_back({"VersionShort", {"-V"}, std::nullopt, Input::font_file, version_lines, "", 0, {}});
    // The font is sound, so an unchanged listing shows that the bad option stops the run before
    // any file is written.
    cases.push_back({"UnknownOption", {"-x", "f.ttf"}, good_font(), Input::font_file, "",
                     usage_for("unknown option -x"), 1, only_font});
    // An option's fault is told whatever the count of fonts.
    cases.push_back({"UnknownOptionAlone", {"-x"}, std::nullopt, Input::font_file, "", usage_for("unknown option -x"),
                     1, {}});
    // The bad option comes after one font too many, so the arguments must be read to the end
    // before the fonts are counted.
    cases.push_back({"UnknownOptionAfterTwoFonts", {"f.ttf", "f.ttf", "--quiet"}, good_font(), Input::font_file, "",
                     usage_for("unknown option --quiet"), 1, only_font});
    // The short and the long spelling are one option, and the fault names the short one even
    // though the repeat was written long.
    cases.push_back({"AnkTwice", {"-a", "f.ttf", "--ank=f.ttf", "f.ttf"}, good_font(), Input::font_file, "",
                     usage_for("-a is given twice"), 1, only_font});
    cases.push_back({"AnkWithoutFont", {"f.ttf", "-a"}, good_font(), Input::font_file, "",
                     usage_for("-a needs a font"), 1, only_font});
    // A value that is attached but empty is refused just like a missing one.
    cases.push_back({"NameEmpty", {"--name=", "f.ttf"}, good_font(), Input::font_file, "",
                     usage_for("-n needs a name"), 1, only_font});
    // Both 10 and 12 are in range, so the empty item between the commas is the only fault.
    cases.push_back({"SizesWrong", {"-s", "10,,12", "f.ttf"}, good_font(), Input::font_file, "",
                     usage_for("-s takes sizes from 4 to 64, comma-separated, each once"), 1, only_font});
    // The attached -s12 is right, which leaves the unknown hinting word as the sole fault.
    cases.push_back({"HintingWrong", {"-s12", "--hinting", "light", "f.ttf"}, good_font(), Input::font_file, "",
                     usage_for("--hinting takes font, auto or none"), 1, only_font});
    // The value none is valid in itself; the fault is that hinting has no outlines to act on
    // without -s.
    cases.push_back({"HintingWithoutSizes", {"--hinting=none", "f.ttf"}, good_font(), Input::font_file, "",
                     usage_for("--hinting needs -s"), 1, only_font});
    // With every option right, the count alone keeps the two lines.
    cases.push_back({"OptionsButNoFont", {"-d", "fonts", "-n", "K"}, std::nullopt, Input::directory, "", usage, 1,
                     {}});
    cases.push_back({"OutputDirAttached", {"-dfonts", "f.ttf"}, good_font(), Input::directory,
                     microsoft_kind + "Writing fonts/sbit16x15A.bin\nWriting fonts/sbit16x15J.bin\n", "", 0,
                     only_font});
    cases.push_back({"OutputDirWithoutFolder", {"f.ttf", "-d"}, good_font(), Input::font_file, "",
                     usage_for("-d needs a folder"), 1, only_font});
    // Naming the same folder again is still refused: the repeat counts, not a conflict of values.
    cases.push_back({"OutputDirTwice", {"-d", "fonts", "-d", "fonts", "f.ttf"}, good_font(), Input::directory, "",
                     usage_for("-d is given twice"), 1, only_font});
    cases.push_back({"TwoFontsAndAFolder", {"-d", "fonts", "f.ttf", "f.ttf"}, good_font(), Input::directory, "",
                     usage, 1, only_font});
    // The tool does not create the folder; the listing shows that the files do not fall back to
    // the current one either.
    cases.push_back({"OutputDirMissing", {"-d", "out", "f.ttf"}, good_font(), Input::font_file, "",
                     "  Error: cannot write into 'out': No such file or directory\n", 1, only_font});
    // The first f.ttf is taken as the option's value and the second as the font, so the font count
    // is right and the folder check fails.
    cases.push_back({"OutputDirIsAFile", {"--output-dir", "f.ttf", "f.ttf"}, good_font(), Input::font_file, "",
                     "  Error: cannot write into 'f.ttf': Not a directory\n", 1, only_font});
    // A file named like an option is reached by its path, or after "--".
    cases.push_back({"FontNamedLikeAnOption", {"./--help"}, std::nullopt, Input::font_named_help, "",
                     "  Error: This file is not a TrueTypeFont (it is empty).\n", 1, {"--help"}});
    // The empty file's own message proves that --help was opened as a font; the help text on
    // standard output would mean it was read as an option.
    cases.push_back({"FontAfterOptionsEnd", {"--", "--help"}, std::nullopt, Input::font_named_help, "",
                     "  Error: This file is not a TrueTypeFont (it is empty).\n", 1, {"--help"}});

    // Shorter than the version field: the kind check has nothing to read.
    cases.push_back({"ZeroLengthFile", {"f.ttf"}, Bytes{}, Input::font_file, "",
                     "  Error: This file is not a TrueTypeFont (it is empty).\n", 1, only_font});
    // One byte is enough to leave the empty-file message behind and get the list of kinds instead.
    cases.push_back({"OneByte", {"f.ttf"}, Bytes{0x00}, Input::font_file, "", not_truetype, 1, only_font});
    cases.push_back({"TwoBytes", {"f.ttf"}, Bytes{0x00, 0x01}, Input::font_file, "", not_truetype, 1, only_font});
    // One byte short of a full version field. VersionOnly below adds the fourth byte and gets past
    // the kind check, so the two rows fix the boundary.
    cases.push_back({"ThreeBytesOfTrueTypeVersion", {"f.ttf"}, Bytes{0x00, 0x01, 0x00}, Input::font_file, "",
                     not_truetype, 1, only_font});
    cases.push_back({"TextFile", {"f.ttf"}, ascii("just some text\n"), Input::font_file, "", not_truetype, 1,
                     only_font});
    cases.push_back({"PngFile", {"f.ttf"}, Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'},
                     Input::font_file, "", not_truetype, 1, only_font});
    // A kelmu A file given back to the tool: a blank cell of widthMax 8 first.
    Bytes kelmu(a_file_bytes, 0);
    // Sets the first byte of every cell to 8 and leaves the rest zero, so the whole file is made
    // of blank cells.
    for (std::size_t at = 0; at < kelmu.size(); at += cell_size) kelmu[at] = 8;
    cases.push_back({"KelmuFile", {"f.ttf"}, kelmu, Input::font_file, "", not_truetype, 1, only_font});
    // The tables are those of a good font, bitmaps included, so the version field alone causes the
    // refusal.
    cases.push_back({"CffOutlines", {"f.ttf"},
                     build_sfnt(0x4F54544F, {{"cmap", t.cmap}, {"EBLC", t.eblc}, {"EBDT", t.ebdt}}),
                     Input::font_file, "", "  Error: This file is not a TrueTypeFont (it is a CFF OpenType font).\n", 1,
                     only_font});
    // Only the first four bytes tell the kind here, as the rest of the header is zero.
    cases.push_back({"Woff", {"f.ttf"}, header_bytes(0x774F4646, 0), Input::font_file, "",
                     "  Error: This file is not a TrueTypeFont (it is a WOFF font).\n", 1, only_font});
    cases.push_back({"Woff2", {"f.ttf"}, header_bytes(0x774F4632, 0), Input::font_file, "",
                     "  Error: This file is not a TrueTypeFont (it is a WOFF2 font).\n", 1, only_font});
    // 'ttcf' with numFonts 0: nothing to convert.
    cases.push_back({"EmptyCollection", {"f.ttf"}, header_bytes(0x74746366, 0), Input::font_file,
                     "  Microsoft TrueTypeCollection\n" + nothing_written, "", 0, only_font});

    // Apple's kind with Apple's tags.
    cases.push_back({"AppleKind", {"f.ttf"},
                     build_sfnt(0x74727565, {{"cmap", t.cmap}, {"bloc", t.eblc}, {"bdat", t.ebdt}}),
                     Input::font_file, "  Apple TrueType\n" + wrote_16x15, "", 0, font_and_16x15});

    // Directory damage.
    cases.push_back({"VersionOnly", {"f.ttf"}, Bytes{0x00, 0x01, 0x00, 0x00}, Input::font_file, microsoft_kind,
                     "  Error: numTables lies outside the file.\n", 1, only_font});
    // A directory of zero records is well formed, so the run gets as far as looking for the bitmap
    // tables.
    cases.push_back({"NoTables", {"f.ttf"}, header_bytes(0x00010000, 0), Input::font_file, microsoft_kind,
                     no_bitmap, 1, only_font});
    {
        Bytes font = build_sfnt(0x00010000, {{"cmap", t.cmap}, {"EBLC", t.eblc}, {"EBDT", t.ebdt}});
        // Records are 16 bytes after a 12-byte header, so record 2 starts at 12 + 2 * 16 = 44. Its
        // offset field spans bytes 52 to 55, and a file of 54 bytes holds half of it.
        font.resize(table_record_pos(2) + 10);  // the last record ends inside its offset
        cases.push_back({"DirectoryCutShort", {"f.ttf"}, font, Input::font_file, microsoft_kind,
                         "  Error: table directory lies outside the file.\n", 1, only_font});
    }
    {
        // The largest count the field can hold asks for 65535 * 16 = 1048560 bytes of records, so
        // the bounds check must cover the whole directory.
        Bytes font = header_bytes(0x00010000, 0xFFFF);  // numTables, with no records after it
        cases.push_back({"DirectoryOf65535RecordsMissing", {"f.ttf"}, font, Input::font_file, microsoft_kind,
                         "  Error: table directory lies outside the file.\n", 1, only_font});
    }

    // Required tables.
    cases.push_back({"BitmapDataMissing", {"f.ttf"},
                     build_sfnt(0x00010000, {{"cmap", t.cmap}, {"EBLC", t.eblc}}), Input::font_file,
                     microsoft_kind, no_bitmap, 1, only_font});
    cases.push_back({"BitmapLocationMissing", {"f.ttf"},
                     build_sfnt(0x00010000, {{"cmap", t.cmap}, {"EBDT", t.ebdt}}), Input::font_file,
                     microsoft_kind, no_bitmap, 1, only_font});
    // With both bitmap tables present the first check passes, and the missing cmap is what ends
    // the run.
    cases.push_back({"CmapMissing", {"f.ttf"}, build_sfnt(0x00010000, {{"EBLC", t.eblc}, {"EBDT", t.ebdt}}),
                     Input::font_file, microsoft_kind, "  Error: This font has no cmap-data.\n", 1, only_font});
    // Both bitmap tables missing is checked before the missing cmap.
    cases.push_back({"NameWithoutBitmapTables", {"f.ttf"},
                     build_sfnt(0x00010000, {{"name", name_table({{3, 1, 0x409, 6, utf16be("Sample")}})}}),
                     Input::font_file, microsoft_kind, no_bitmap, 1, only_font});
    // The tags are accepted in a mixed pair, and the printed kind still follows the version field,
    // not the tags.
    cases.push_back({"AppleDataWithLocationTable", {"f.ttf"},
                     build_sfnt(0x00010000, {{"cmap", t.cmap}, {"EBLC", t.eblc}, {"bdat", t.ebdt}}),
                     Input::font_file, microsoft_kind + wrote_16x15, "", 0, font_and_16x15});
    // The cmap is out of the usual tag order and in the last record, so a search that relies on
    // sorting or stops one record early would fail.
    cases.push_back({"CmapIsLastEntry", {"f.ttf"},
                     build_sfnt(0x00010000, {{"EBLC", t.eblc}, {"EBDT", t.ebdt}, {"cmap", t.cmap}}),
                     Input::font_file, microsoft_kind + wrote_16x15, "", 0, font_and_16x15});
    {
        Bytes font = build_sfnt(0x00010000, {{"cmap", t.cmap}, {"EBLC", t.eblc}, {"EBDT", t.ebdt}});
        // Skips the record's tag and checksum, 4 bytes each. The offset is close to the 32-bit
        // limit, yet numSizes at 4 bytes on is 0xFFFFFFF4, which does not wrap round to a place
        // inside the file.
        patch_u32(font, table_record_pos(1) + 8, 0xFFFFFFF0);  // EBLC record's offset
        cases.push_back({"LocationTableBeyondEnd", {"f.ttf"}, font, Input::font_file, microsoft_kind,
                         "  Error: numSizes lies outside the file.\n", 1, only_font});
    }
    cases.push_back({"NoStrikes", {"f.ttf"}, bitmap_font({}, new_ebdt(), t.cmap), Input::font_file,
                     microsoft_kind + nothing_written, "", 0, only_font});
    return cases;
}

class CommandLineEndToEnd : public ::testing::TestWithParam<CommandLineCase> {};

// Prepares the directory before the run and lists it afterwards, so a stray or missing output file
// fails the row even when the text matches.
TEST_P(CommandLineEndToEnd, Run)
{
    const CommandLineCase& c = GetParam();
    ScratchDir dir;
    // Asks whether a font was given, not whether it has bytes, so the zero-length row still gets
    // its file.
    if (c.font) write_file_bytes(dir.path() / "f.ttf", *c.font);
    if (c.input == Input::directory) std::filesystem::create_directory(dir.path() / "fonts");
    if (c.input == Input::font_named_help) write_file_bytes(dir.path() / "--help", {});
    if (c.input == Input::unreadable_font) {
        // Permission bits do not stop root from reading, so the expected error could not occur;
        // the skip leaves the test before the tool is run.
        if (geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its mode";
        // Comes after the font is written, as mode 0 would bar an ordinary user from writing it.
        // An assertion is used because the run means nothing if the mode did not change.
        ASSERT_EQ(chmod((dir.path() / "f.ttf").c_str(), 0), 0);
    }

    const ToolRun run = run_ttf2kelmu(c.args, dir.path());

    // Expectations rather than assertions, so one failing run reports every result that differs.
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(list_files(dir.path()), c.files);
    // The output folder gets the files the lines name.
    if (c.input == Input::directory && c.status == 0) {
        // The extra parentheses keep the macro from splitting the braced list at its comma.
        EXPECT_EQ(list_files(dir.path() / "fonts"), (std::vector<std::string>{"sbit16x15A.bin", "sbit16x15J.bin"}));
    }
}

// The function at the end names each test after its row; without it the tests would be known by
// index only.
INSTANTIATE_TEST_SUITE_P(Rows, CommandLineEndToEnd, ::testing::ValuesIn(command_line_cases()),
                         [](const ::testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

// Written to one pipe, standard output is buffered and standard error is
// not: the error must still come after every line printed before it.
TEST(MergedStreamsEndToEnd, ErrorComesAfterTheLinesBeforeIt)
{
    // The three subtables below put their images into this one table, so it has to be complete
    // before bitmap_font takes it.
    Bytes ebdt = new_ebdt();
    Glyph a{{"###", "#.#", "###"}, 1, 3, 5};
    const IndexSubtable good = make_subtable(1, 2, {{5, a}}, ebdt);
    // Glyph 6 sits in a subtable of an index format the tool refuses. It is reached through
    // U+3044, after the J file has been announced.
    const IndexSubtable refused = make_subtable(9, 2, {{6, a}}, ebdt);
    const IndexSubtable tall = make_subtable(1, 2, {{5, tall_bar}}, ebdt);
    // A strike passed over, one converted, then one that fails in its J file.
    const Bytes font = bitmap_font({{16, 12, -4, {tall}}, {16, 12, -3, {good}}, {9, 10, -2, {good, refused}}}, ebdt,
                                   unicode_cmap({{0x3042, 5}, {0x3044, 6}}));
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", font);
    // With the streams merged, run.out holds the error text as well, in the order in which it
    // reached the pipe.
    const ToolRun run = run_ttf2kelmu({"f.ttf"}, dir.path(), Streams::merged);
    // The first strike is 12 - (-4) = 16 high and is passed over. The last is 9 wide and 10 - (-2)
    // = 12 high, hence 09x12 with the width padded to two digits, and its J line precedes the
    // error.
    EXPECT_EQ(run.out, microsoft_kind + "  Strike 16x16: cell height 16 is above 15 and its glyphs need 16 rows, passed over\n" + wrote_16x15 +
                           "Writing sbit09x12A.bin\nWriting sbit09x12J.bin\n"
                           "  Error: indexFormat 9 is not supported.\n");
    // One failing strike makes the whole run fail, even though an earlier strike was converted.
    EXPECT_EQ(run.status, 1);

    // A font refused after its kind line.
    write_file_bytes(dir.path() / "g.ttf", build_sfnt(0x00010000, {{"cmap", unicode_cmap({{'!', 1}})}}));
    // This font holds only a cmap, so the kind line is the one piece of buffered output that must
    // come out ahead of the error.
    const ToolRun refused_run = run_ttf2kelmu({"g.ttf"}, dir.path(), Streams::merged);
    EXPECT_EQ(refused_run.out, microsoft_kind + no_bitmap);
}

}  // namespace
