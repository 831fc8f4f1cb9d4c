// The bundled sample font, converted by the built tool. The expected cells
// come from examples/sample_glyphs.txt, which tools/make_sample_font.py
// writes from the same drawings as the font.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_tool.h"

namespace fs = std::filesystem;

namespace {

constexpr int cell_bytes = 32;
constexpr int cell_rows = 15;
constexpr std::uintmax_t a_file_bytes = 159 * 32;
constexpr std::uintmax_t j_file_bytes = 8836 * 32;

struct ExpectedCell {
    std::string file;
    int number;
    int advance;
    std::string code;  // U+XXXX, for messages
    std::string kind;  // glyph or blank
    std::vector<std::string> rows;
};

struct Listing {
    int strikes_converted = 0;
    int strikes_skipped = 0;
    std::vector<std::pair<std::string, std::uintmax_t>> files;
    std::vector<ExpectedCell> cells;
};

Listing read_listing()
{
    std::ifstream in(source_dir() / "examples/sample_glyphs.txt");
    EXPECT_TRUE(in) << "examples/sample_glyphs.txt is missing";
    Listing listing;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "strike") {
            if (line.ends_with(" converted")) ++listing.strikes_converted;
            else if (line.ends_with(" skipped")) ++listing.strikes_skipped;
            else ADD_FAILURE() << "strike line without its outcome: " << line;
        } else if (keyword == "file") {
            std::pair<std::string, std::uintmax_t> file;
            words >> file.first >> file.second;
            listing.files.push_back(file);
        } else if (keyword == "cell") {
            ExpectedCell cell;
            words >> cell.file >> cell.number >> cell.advance >> cell.code >> cell.kind;
            for (int r = 0; r < cell_rows && std::getline(in, line); ++r) cell.rows.push_back(line);
            listing.cells.push_back(cell);
        } else {
            ADD_FAILURE() << "unknown line in the listing: " << line;
        }
    }
    return listing;
}

// The header and rows of a cell the way the listing writes them.
std::string cell_text(int advance, int high_byte, const std::vector<std::string>& rows)
{
    std::string text = std::to_string(advance) + " " + std::to_string(high_byte) + "\n";
    for (const auto& row : rows) text += row + "\n";
    return text;
}

std::string cell_text(const std::vector<std::uint8_t>& file, int number)
{
    const std::size_t at = std::size_t(number) * cell_bytes;
    std::vector<std::string> rows;
    for (int r = 0; r < cell_rows; ++r) {
        const unsigned word = file[at + 2 + 2 * r] | file[at + 3 + 2 * r] << 8;
        std::string row;
        for (int bit = 15; bit >= 0; --bit) row += (word >> bit & 1) ? '#' : '.';
        rows.push_back(row);
    }
    return cell_text(file[at], file[at + 1], rows);
}

struct SampleRun {
    ScratchDir dir;
    ToolRun run;
};

void convert_sample(SampleRun& sample)
{
    fs::copy_file(source_dir() / "examples/sample.ttf", sample.dir.path() / "sample.ttf");
    sample.run = run_ttf2kelmu({"sample.ttf"}, sample.dir.path());
}

// Strikes of 12, 13 and 16 pixels fit the cell; those of 14 (H 16) and 24
// pixels do not and leave nothing behind.
const std::vector<std::pair<std::string, std::uintmax_t>> expected_files = {
    {"KelmuSample12x12A.bin", a_file_bytes}, {"KelmuSample12x12J.bin", j_file_bytes},
    {"KelmuSample12x13A.bin", a_file_bytes}, {"KelmuSample12x13J.bin", j_file_bytes},
    {"KelmuSample14x13A.bin", a_file_bytes}, {"KelmuSample14x13J.bin", j_file_bytes},
    {"KelmuSample16x15A.bin", a_file_bytes}, {"KelmuSample16x15J.bin", j_file_bytes},
};

TEST(SampleFontEndToEnd, WritesTheFilesOfTheStrikesThatFit)
{
    SampleRun sample;
    convert_sample(sample);
    EXPECT_EQ(sample.run.err, "");
    EXPECT_EQ(sample.run.out,
              "  Microsoft TrueType/OpenType\n"
              "Writing KelmuSample12x12A.bin\n"
              "Writing KelmuSample12x12J.bin\n"
              "Writing KelmuSample12x13A.bin\n"
              "Writing KelmuSample12x13J.bin\n"
              "  Strike 14x16: cell height 16 is above 15; its glyphs fit in 13 rows\n"
              "Writing KelmuSample14x13A.bin\n"
              "Writing KelmuSample14x13J.bin\n"
              "Writing KelmuSample16x15A.bin\n"
              "Writing KelmuSample16x15J.bin\n"
              "  Strike 24x24: cell height 24 is above 15 and its glyphs need 24 rows, passed over\n");
    EXPECT_EQ(sample.run.status, 0);

    std::vector<std::string> names = {"sample.ttf"};
    for (const auto& [name, size] : expected_files) names.push_back(name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(list_files(sample.dir.path()), names);
    for (const auto& [name, size] : expected_files) {
        const fs::path path = sample.dir.path() / name;
        if (fs::exists(path)) {
            EXPECT_EQ(fs::file_size(path), size) << name;
        }
    }

    // The listing was made for the same strikes.
    const Listing listing = read_listing();
    EXPECT_EQ(listing.strikes_converted, 4);
    EXPECT_EQ(listing.strikes_skipped, 1);
    EXPECT_EQ(listing.files, expected_files);
}

TEST(SampleFontEndToEnd, EveryListedCellIsWritten)
{
    const Listing listing = read_listing();
    // Per strike: 95 ASCII, 9 half-width katakana and 11 full-width drawings,
    // and 4 codes that have no glyph.
    ASSERT_EQ(listing.cells.size(), 4u * (95 + 9 + 11 + 4));

    // The listing's own placement, checked on one glyph: 'A' of the 12-pixel
    // strike (maxBeforeBL 10) stands 7 rows tall from bearingY 7, so three
    // rows above it are blank.
    const ExpectedCell* letter_a = nullptr;
    for (const auto& cell : listing.cells)
        if (cell.file == "KelmuSample12x12A.bin" && cell.number == 0x41 - 0x20) letter_a = &cell;
    ASSERT_NE(letter_a, nullptr);
    EXPECT_EQ(cell_text(letter_a->advance, 0, letter_a->rows),
              "6 0\n"
              "................\n"
              "................\n"
              "................\n"
              ".###............\n"
              "#...#...........\n"
              "#...#...........\n"
              "#####...........\n"
              "#...#...........\n"
              "#...#...........\n"
              "#...#...........\n"
              "................\n"
              "................\n"
              "................\n"
              "................\n"
              "................\n");

    SampleRun sample;
    convert_sample(sample);
    ASSERT_EQ(sample.run.status, 0) << sample.run.err;
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& [name, size] : expected_files) files[name] = read_file_bytes(sample.dir.path() / name);

    int glyphs = 0;
    for (const auto& cell : listing.cells) {
        const auto found = files.find(cell.file);
        ASSERT_NE(found, files.end()) << cell.file;
        const auto& bytes = found->second;
        ASSERT_LE(std::size_t(cell.number + 1) * cell_bytes, bytes.size()) << cell.file << " " << cell.code;
        EXPECT_EQ(cell_text(bytes, cell.number), cell_text(cell.advance, 0, cell.rows))
            << cell.code << " (" << cell.kind << "), cell " << cell.number << " of " << cell.file;
        if (cell.kind == "glyph") ++glyphs;
    }
    // 三 has no image in the 12-pixel strike.
    EXPECT_EQ(glyphs, 4 * 115 - 1);
}

// A font file that bears one of its own files' names is written over at the
// first file, while its later strikes are still being read: they are read as
// the font was.
TEST(SampleFontEndToEnd, FontNamedAsItsOwnFirstFile)
{
    SampleRun plain;
    convert_sample(plain);
    ASSERT_EQ(plain.run.status, 0) << plain.run.err;

    const ScratchDir over;
    const std::string own_name = expected_files.front().first;
    fs::copy_file(source_dir() / "examples/sample.ttf", over.path() / own_name);
    const ToolRun run = run_ttf2kelmu({own_name}, over.path());
    EXPECT_EQ(run.err, "");
    std::string out = plain.run.out;
    const std::string first_line = "Writing " + own_name + "\n";
    out.insert(out.find(first_line) + first_line.size(), "  (replaced an existing file)\n");
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(run.status, 0);
    for (const auto& [name, size] : expected_files)
        EXPECT_EQ(read_file_bytes(over.path() / name), read_file_bytes(plain.dir.path() / name)) << name;
}

}  // namespace
