#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cell_layout.h"
#include "font_builder.h"
#include "support/run_tool.h"
#include "x11_builder.h"

namespace {

// '!' drawn in every strike as a bar as wide as the strike's place in the
// font, so that a file shows which strike it came from.
Glyph bar_of(int width)
{
    return Glyph{std::vector<std::string>(4, std::string(static_cast<std::size_t>(width), '#')), 0, 4, width + 1};
}

struct StrikeOf {
    int widthMax;
    int ascender;
    int descender;
};

std::vector<Table> font_tables(const std::string& name, const std::vector<StrikeOf>& strikes, int first_bar = 1)
{
    Bytes ebdt = new_ebdt();
    std::vector<StrikeFields> fields;
    int width = first_bar;
    for (const StrikeOf& s : strikes) {
        const IndexSubtable sub = make_subtable(1, 2, {{1, bar_of(width++)}}, ebdt);
        fields.push_back({static_cast<std::uint8_t>(s.widthMax), static_cast<std::int8_t>(s.ascender),
                          static_cast<std::int8_t>(s.descender), {sub}});
    }
    return bitmap_font_tables(fields, ebdt, unicode_cmap({{'!', 1}, {0x3042, 1}}),
                              name_table({{1, 0, 0, 6, ascii(name)}}));
}

Bytes font_of(const std::string& name, const std::vector<StrikeOf>& strikes)
{
    return build_sfnt(0x00010000, font_tables(name, strikes));
}

// Two members of one name, the second's bars wider than the first's.
Bytes collection_of_two(const std::string& name)
{
    return build_collection(
        {{0x00010000, font_tables(name, {{12, 9, -3}})}, {0x00010000, font_tables(name, {{12, 9, -3}}, 5)}});
}

const std::string sfnt_kind = "  Microsoft TrueType/OpenType\n";
const std::string existing = "  (replaced an existing file)\n";
const std::string this_run = "  (replaced a file this run wrote)\n";

std::string writing(const std::string& stem)
{
    return "Writing " + stem + "A.bin\nWriting " + stem + "J.bin\n";
}

// Each Writing line, then the same note.
std::string writing(const std::string& stem, const std::string& note)
{
    return "Writing " + stem + "A.bin\n" + note + "Writing " + stem + "J.bin\n" + note;
}

struct NameCase {
    std::string name;
    Bytes font;                       // as f.ttf
    std::vector<std::string> args;    // f.ttf is the font
    std::vector<std::string> before;  // files in the folder before the run
    std::string out;
    std::vector<std::string> files;  // the folder after the run, sorted
    // Where the Windows build under wine differs: its folders take a name in
    // either case as one file, and its command line reaches the tool through
    // the ANSI code page, which wine's has no byte 0xA9 in.
    enum class OnWindows { same, own, not_run } on_windows = OnWindows::same;
    std::string windows_out = {};
    std::vector<std::string> windows_files = {};
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

std::vector<NameCase> name_cases()
{
    const Bytes main = font_of("Main", {{12, 9, -3}});
    const Bytes two_of_one_name = font_of("Main", {{12, 9, -3}, {12, 8, -4}});
    const std::vector<std::string> main_files = {"Main12x12A.bin", "Main12x12J.bin", "f.ttf"};
    return {
        {"FontsOwnName", main, {"f.ttf"}, {}, sfnt_kind + writing("Main12x12"), main_files},
        {"NameInPlaceOfTheFonts", main, {"-n", "K12", "f.ttf"}, {}, sfnt_kind + writing("K1212x12"),
         {"K1212x12A.bin", "K1212x12J.bin", "f.ttf"}},
        {"NameAttached", main, {"-nK12", "f.ttf"}, {}, sfnt_kind + writing("K1212x12"),
         {"K1212x12A.bin", "K1212x12J.bin", "f.ttf"}},
        {"NameLongWithEquals", main, {"--name=Pair", "f.ttf"}, {}, sfnt_kind + writing("Pair12x12"),
         {"Pair12x12A.bin", "Pair12x12J.bin", "f.ttf"}},
        // The font's name passes the same filter of bytes.
        {"NameFiltered", main, {"--name", "a/b?c*d:e", "f.ttf"}, {}, sfnt_kind + writing("abcde12x12"),
         {"abcde12x12A.bin", "abcde12x12J.bin", "f.ttf"}},
        {"NameFilteredBeyondAscii", main, {"--name", "a/b?c*d:e \xA9", "f.ttf"}, {},
         sfnt_kind + writing("abcde (c)12x12"), {"abcde (c)12x12A.bin", "abcde (c)12x12J.bin", "f.ttf"},
         NameCase::OnWindows::not_run},
        {"NameIntoAFolder", main, {"-n", "K", "-d", "out", "f.ttf"}, {}, sfnt_kind + writing("out/K12x12"),
         {"f.ttf"}},
        // A name cut so that the whole file name fits in 255 bytes, as a font's is.
        {"NameTooLong", main, {"-n", std::string(300, 'n'), "f.ttf"}, {},
         sfnt_kind + writing(std::string(245, 'n') + "12x12"),
         {"f.ttf", std::string(245, 'n') + "12x12A.bin", std::string(245, 'n') + "12x12J.bin"}},

        // A second run into the same folder.
        {"ReplacesFilesOfAnEarlierRun", main, {"f.ttf"}, {"Main12x12A.bin", "Main12x12J.bin"},
         sfnt_kind + writing("Main12x12", existing), main_files},
        {"ReplacesOneOfTwo", main, {"f.ttf"}, {"Main12x12J.bin"},
         sfnt_kind + "Writing Main12x12A.bin\nWriting Main12x12J.bin\n" + existing, main_files},
        {"ReplacesInAFolder", main, {"-d", "out", "f.ttf"}, {"out/Main12x12A.bin"},
         sfnt_kind + "Writing out/Main12x12A.bin\n" + existing + "Writing out/Main12x12J.bin\n", {"f.ttf"}},
        {"ANameOfAnotherCaseIsAnotherFile", main, {"f.ttf"}, {"main12x12A.bin"}, sfnt_kind + writing("Main12x12"),
         {"Main12x12A.bin", "Main12x12J.bin", "f.ttf", "main12x12A.bin"}, NameCase::OnWindows::own,
         sfnt_kind + "Writing Main12x12A.bin\n" + existing + "Writing Main12x12J.bin\n",
         {"Main12x12J.bin", "f.ttf", "main12x12A.bin"}},
        // Two strikes of one name in one font: the second replaces the first.
        {"TwoStrikesOfOneName", two_of_one_name, {"f.ttf"}, {},
         sfnt_kind + writing("Main12x12") + writing("Main12x12", this_run), main_files},
        // The first existed before the run; the second is this run's own.
        {"TwoStrikesOfOneNameOverAnEarlierRun", two_of_one_name, {"f.ttf"}, {"Main12x12A.bin", "Main12x12J.bin"},
         sfnt_kind + writing("Main12x12", existing) + writing("Main12x12", this_run), main_files},
        {"NameOnACollection", collection_of_two("One"), {"-n", "Both", "f.ttf"}, {},
         "  Microsoft TrueTypeCollection\n" + sfnt_kind + writing("Both12x12") + sfnt_kind +
             writing("Both12x12", this_run),
         {"Both12x12A.bin", "Both12x12J.bin", "f.ttf"}},
    };
}

class FileNamesEndToEnd : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNamesEndToEnd, Run)
{
    NameCase c = GetParam();
    const char* runner = std::getenv("TTF2KELMU_RUNNER");
    if (runner && *runner) {
        if (c.on_windows == NameCase::OnWindows::not_run) GTEST_SKIP() << "a byte beyond ASCII on wine's command line";
        if (c.on_windows == NameCase::OnWindows::own) {
            c.out = c.windows_out;
            c.files = c.windows_files;
        }
    }
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", c.font);
    std::filesystem::create_directory(dir.path() / "out");
    for (const std::string& name : c.before) write_file_bytes(dir.path() / name, {0x01});

    // The Windows leg compares the two builds' folders run by run: a row that
    // differs there by design, or runs on one side only, is left out of that
    // record on both, so that the runs after it stay paired.
    const char* record = std::getenv("KELMU_RECORD_DIR");
    const std::string recorded = record ? record : "";
    if (record && c.on_windows != NameCase::OnWindows::same) unsetenv("KELMU_RECORD_DIR");
    const ToolRun run = run_ttf2kelmu(c.args, dir.path());
    if (record) setenv("KELMU_RECORD_DIR", recorded.c_str(), 1);

    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(list_files(dir.path()), c.files);
    // Every file the lines name is there, whole.
    for (std::size_t at = c.out.find("Writing "); at != std::string::npos; at = c.out.find("Writing ", at + 1)) {
        const std::string name = c.out.substr(at + 8, c.out.find('\n', at) - at - 8);
        const std::size_t size = name.ends_with("A.bin") ? a_file_bytes : j_file_bytes;
        std::string stored = name;
        // A Windows folder keeps the name of the file that was there.
        if (c.on_windows == NameCase::OnWindows::own && runner && *runner)
            for (const std::string& file : c.files)
                if (std::equal(file.begin(), file.end(), name.begin(), name.end(),
                               [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); }))
                    stored = file;
        EXPECT_EQ(std::filesystem::file_size(dir.path() / stored), size) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FileNamesEndToEnd, ::testing::ValuesIn(name_cases()),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// What the second strike or member of one name leaves: its own cells, in the
// place of the first's.
TEST(FileNamesEndToEnd, TheLastOfOneNameIsKept)
{
    ScratchDir both, second;
    write_file_bytes(both.path() / "f.ttf", collection_of_two("One"));
    write_file_bytes(second.path() / "f.ttf", build_sfnt(0x00010000, font_tables("One", {{12, 9, -3}}, 5)));
    ASSERT_EQ(run_ttf2kelmu({"f.ttf"}, both.path()).status, 0);
    ASSERT_EQ(run_ttf2kelmu({"f.ttf"}, second.path()).status, 0);
    for (const char* name : {"One12x12A.bin", "One12x12J.bin"})
        EXPECT_EQ(read_file_bytes(both.path() / name), read_file_bytes(second.path() / name)) << name;
}

// The A half of a pair keeps the first font's name, or takes -n's.
TEST(FileNamesEndToEnd, NameOnAPair)
{
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", font_of("Main", {{12, 9, -3}}));
    write_file_bytes(dir.path() / "a.bdf",
                     bytes_of(bdf_text(test_font("Ank", "JISX0201.1976", "0", 10, 2, {{0x41, 6, 0, 0, {"##", "##"}}}))));
    const ToolRun run = run_ttf2kelmu({"-a", "a.bdf", "-n", "Pair", "f.ttf"}, dir.path());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(writing("Pair12x12")), std::string::npos) << run.out;
    EXPECT_EQ(list_files(dir.path()), (std::vector<std::string>{"Pair12x12A.bin", "Pair12x12J.bin", "a.bdf", "f.ttf"}));
}

// A name that is a symbolic link is written through, and what it points to
// is replaced; one that points nowhere makes the file it points to.
TEST(FileNamesEndToEnd, SymbolicLinks)
{
    ScratchDir dir;
    write_file_bytes(dir.path() / "f.ttf", font_of("Main", {{12, 9, -3}}));
    std::filesystem::create_directory(dir.path() / "elsewhere");
    write_file_bytes(dir.path() / "elsewhere" / "a", {0x01});
    std::filesystem::create_symlink("elsewhere/a", dir.path() / "Main12x12A.bin");
    std::filesystem::create_symlink("elsewhere/j", dir.path() / "Main12x12J.bin");

    const ToolRun run = run_ttf2kelmu({"f.ttf"}, dir.path());

    EXPECT_EQ(run.out, sfnt_kind + "Writing Main12x12A.bin\n" + existing + "Writing Main12x12J.bin\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "Main12x12A.bin"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "Main12x12J.bin"));
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "elsewhere" / "a"), a_file_bytes);
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "elsewhere" / "j"), j_file_bytes);
}

}  // namespace
