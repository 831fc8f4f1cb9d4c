// The threads that compose strikes while the main thread writes them must
// leave a run exactly as it is on one thread, however their timing falls.
// Each font is converted once with every thread refused (the one-thread
// run), then many times with the shake_timing library preloaded, which
// sleeps a random, seeded moment at the tool's mutex, condition variable and
// thread-start calls. Every shaken run must match the one-thread run:
// standard output and error, status, the files and all their bytes.

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "font_builder.h"
#include "cells/code_order.h"
#include "cells/cp932_table.h"
#include "cell_layout.h"
#include "support/exclamation.h"
#include "outline/freetype_face.h"
#include "support/run_tool.h"

namespace {

namespace fs = std::filesystem;

// The shaken runs of each font, and how they sleep (see
// support/shake_timing.cpp): a tenth of the calls up to 100 us, and 2% of the
// mutex locks 2.5 to 10 ms, a thread held up while the others run on. Tuned
// so that the hand-over race of 1e0474d shows in some 3 runs in a hundred of
// the font of many strikes, at some 120 ms a run on two cores: the test takes
// about 25 s when it passes.
constexpr unsigned long whole_font_runs = 160;
constexpr unsigned long damaged_font_runs = 60;
constexpr unsigned long outline_runs = 40;  // each draws some 14,000 glyphs
constexpr unsigned long short_per_mille = 100;
constexpr unsigned long short_max_us = 100;
constexpr unsigned long long_per_mille = 20;
constexpr unsigned long long_max_us = 10000;

[[maybe_unused]] unsigned long number_from_env(const char* name, unsigned long fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtoul(text, nullptr, 0) : fallback;
}

// The Unicode code of cell c of the files (the A file's 159, then the J
// file's), or -1 where code page 932 assigns none.
int unicode_of_cell(int c)
{
    if (c < 0x60) return cp932_single_to_utf16(static_cast<std::uint8_t>(0x20 + c));
    if (c < a_file_cells) return cp932_single_to_utf16(static_cast<std::uint8_t>(0xA1 + c - 0x60));
    const int j = c - a_file_cells;
    const ShiftJis sj = jis_to_shift_jis(0x21 + j / 94, 0x21 + j % 94);
    return cp932_double_to_utf16(sj.lead, sj.trail);
}

// Glyph g of strike k: 12 by 14 pixels, a pattern of its own for every pair,
// so that a cell of another strike, or of another glyph, shows.
Glyph glyph_of(int k, int g)
{
    constexpr int width = 12, height = 14;
    std::uint32_t bits = static_cast<std::uint32_t>(k + 1) * 2654435761u ^ static_cast<std::uint32_t>(g) * 40503u;
    Glyph glyph{{}, 0, height - 3, width + 1};
    for (int row = 0; row < height; ++row) {
        bits = bits * 1103515245u + 12345u;
        std::string line;
        for (int col = 0; col < width; ++col) line += (bits >> (8 + col)) & 1 ? '#' : '.';
        if (line.find('#') == std::string::npos) line[static_cast<std::size_t>((k + g + row) % width)] = '#';
        glyph.rows.push_back(line);
    }
    return glyph;
}

constexpr int usable_strikes = 40;
constexpr int tall_after = 2;  // the strike of H 16, passed over, comes after this usable one

struct Damage {
    int strike;  // usable strike, counted from 0
    int cell;    // of the files, in the J file
};

// usable_strikes strikes of H 15 and widthMax 5, 6, ..., 44, with one of
// H 16 after the third, and a glyph of its own in every strike for every
// code that code page 932 assigns a cell: every such cell has ink, and
// composing a strike costs more than writing it. With damage, the code of
// that cell has a glyph that no strike has an image for but the damaged
// one, where a subtable of an index format the tool refuses holds it: the
// run ends there.
Bytes many_strikes(std::optional<Damage> damage = std::nullopt)
{
    std::vector<std::pair<std::uint16_t, std::uint16_t>> codes;
    std::set<int> seen;
    std::uint16_t glyphs = 0;
    std::uint16_t damaged_glyph = 0;
    for (int c = 0; c < strike_cells; ++c) {
        const int u = unicode_of_cell(c);
        if (u <= 0 || !seen.insert(u).second) continue;
        if (damage && c == damage->cell) {
            damaged_glyph = 0xFFFE;  // numbered below, past the inked ones
            codes.push_back({static_cast<std::uint16_t>(u), damaged_glyph});
        } else {
            codes.push_back({static_cast<std::uint16_t>(u), ++glyphs});
        }
    }
    if (damage && !damaged_glyph) throw std::logic_error("the damaged cell has no code of its own");
    damaged_glyph = static_cast<std::uint16_t>(glyphs + 1);
    for (auto& code : codes)
        if (code.second == 0xFFFE) code.second = damaged_glyph;
    std::sort(codes.begin(), codes.end());

    Bytes ebdt = new_ebdt();
    std::vector<StrikeFields> strikes;
    for (int k = 0; k < usable_strikes; ++k) {
        std::vector<GlyphEntry> entries;
        for (int g = 1; g <= glyphs; ++g) entries.push_back({static_cast<std::uint16_t>(g), glyph_of(k, g)});
        StrikeFields strike{static_cast<std::uint8_t>(5 + k), 12, -3, {make_subtable(1, 2, entries, ebdt)}};
        if (damage && k == damage->strike)
            strike.subtables.push_back(make_subtable(9, 2, {{damaged_glyph, glyph_of(k, damaged_glyph)}}, ebdt));
        strikes.push_back(strike);
        if (k == tall_after) strikes.push_back({16, 12, -4, {make_subtable(1, 2, {{1, tall_bar}}, ebdt)}});
    }
    return bitmap_font(strikes, ebdt, unicode_cmap(codes));
}

// Strikes taller than the cell among usable_strikes usable ones, as
// many_strikes lays them out: after usable strike `after`, a strike of
// widthMax widthMax that is measured, with a glyph of its own for every code.
// Those that fit have a line of 18 rows over glyphs of 14; the others have
// a line of 16 and, for the first code, a glyph of 16 rows: passed over.
struct TallAmong {
    int after;
    int widthMax;
    bool fits;
};
constexpr TallAmong talls_among[] = {{4, 50, true}, {12, 51, false}, {20, 52, true}, {29, 53, true},
                                     {usable_strikes - 1, 54, false}};
constexpr int damaged_tall = 3;  // of talls_among: with damage, measuring it meets a glyph of an index format refused

Bytes talls_among_usable(bool damaged)
{
    std::vector<std::pair<std::uint16_t, std::uint16_t>> codes;
    std::set<int> seen;
    std::uint16_t glyphs = 0;
    int damaged_unit = -1;
    for (int c = 0; c < strike_cells; ++c) {
        const int u = unicode_of_cell(c);
        if (u <= 0 || !seen.insert(u).second) continue;
        // The damaged glyph's code: one of the J file's, so that measuring
        // reads many glyphs before it.
        if (c == a_file_cells + 5000) damaged_unit = u;
        else codes.push_back({static_cast<std::uint16_t>(u), ++glyphs});
    }
    if (damaged_unit < 0) throw std::logic_error("the damaged cell has no code of its own");
    const auto damaged_glyph = static_cast<std::uint16_t>(glyphs + 1);
    codes.push_back({static_cast<std::uint16_t>(damaged_unit), damaged_glyph});
    std::sort(codes.begin(), codes.end());

    Bytes ebdt = new_ebdt();
    std::vector<StrikeFields> strikes;
    for (int k = 0; k < usable_strikes; ++k) {
        std::vector<GlyphEntry> entries;
        for (int g = 1; g <= glyphs; ++g) entries.push_back({static_cast<std::uint16_t>(g), glyph_of(k, g)});
        strikes.push_back({static_cast<std::uint8_t>(5 + k), 12, -3, {make_subtable(1, 2, entries, ebdt)}});
        for (std::size_t t = 0; t < std::size(talls_among); ++t) {
            const TallAmong& tall = talls_among[t];
            if (tall.after != k) continue;
            std::vector<GlyphEntry> own;
            for (int g = 1; g <= glyphs; ++g)
                own.push_back({static_cast<std::uint16_t>(g), g == 1 && !tall.fits ? tall_bar : glyph_of(tall.widthMax, g)});
            StrikeFields fields{static_cast<std::uint8_t>(tall.widthMax), static_cast<std::int8_t>(tall.fits ? 15 : 12),
                                static_cast<std::int8_t>(tall.fits ? -3 : -4), {make_subtable(1, 2, own, ebdt)}};
            if (damaged && static_cast<int>(t) == damaged_tall)
                fields.subtables.push_back(
                    make_subtable(9, 2, {{damaged_glyph, glyph_of(tall.widthMax, damaged_glyph)}}, ebdt));
            strikes.push_back(fields);
        }
    }
    return bitmap_font(strikes, ebdt, unicode_cmap(codes));
}

// An outline font with a glyph of its own for every third code that code
// page 932 assigns a cell: a pattern of squares, 8 pixels per em, so that
// each size draws its own pixels. With damage, the glyph of one J cell
// reaches out to x = 4096 font units at 32 units per em: from 33 pixels per
// em on, its box is wider than the tool draws, and it fails there alone.
Bytes outline_of_every_code(bool damaged)
{
    std::vector<std::pair<std::uint16_t, std::uint16_t>> codes;
    std::vector<Glyph> glyphs{Glyph{{}, 0, 0, 4}};
    std::set<int> seen;
    OutlineFields fields;
    fields.unitsPerEm = 32;
    fields.pixel_units = 4;
    for (int c = 0; c < strike_cells; ++c) {
        const int u = unicode_of_cell(c);
        if (u <= 0 || c % 3 != 2 || !seen.insert(u).second) continue;
        const auto g = static_cast<std::uint16_t>(glyphs.size());
        codes.push_back({static_cast<std::uint16_t>(u), g});
        std::uint32_t bits = static_cast<std::uint32_t>(g) * 2654435761u;
        Glyph glyph{{}, 0, 6, 7};
        for (int row = 0; row < 7; ++row) {
            bits = bits * 1103515245u + 12345u;
            std::string line;
            for (int col = 0; col < 6; ++col) line += (bits >> (10 + col)) & 1 ? '#' : '.';
            glyph.rows.push_back(line);
        }
        glyph.rows[static_cast<std::size_t>(g % 7)][static_cast<std::size_t>(g % 6)] = '#';
        glyphs.push_back(glyph);
        if (damaged && c == a_file_cells + 5000) {
            Bytes far;
            put_u16(far, 1);  // numberOfContours
            for (const unsigned v : {0u, 0u, 4096u, 4u}) put_u16(far, v);  // xMin, yMin, xMax, yMax
            put_u16(far, 3);  // endPtsOfContours
            put_u16(far, 0);  // instructionLength
            for (int i = 0; i < 4; ++i) put_u8(far, 0x01);  // flags: ON_CURVE_POINT
            for (const unsigned v : {0u, 0u, 4096u, 0u}) put_u16(far, v);  // xCoordinates, relative
            for (const unsigned v : {0u, 4u, 0u, 0xFFFCu}) put_u16(far, v);  // yCoordinates, relative
            fields.raw_glyf.push_back({g, far});
        }
    }
    std::sort(codes.begin(), codes.end());
    return outline_font(glyphs, unicode_cmap(codes), fields);
}

// The sizes drawn, and those of a run that meets the damaged glyph at 40
// pixels: the line of 16 rows holds its glyphs in 14, that of 24 is passed
// over.
const std::vector<std::string> outline_sizes{"-s", "6,8,10,12,16,24"};
const std::vector<std::string> damaged_outline_sizes{"-s", "8,10,16,11,40,12"};

// What a run leaves: its streams, its status and its files' bytes, by name.
struct Outcome {
    ToolRun run;
    std::map<std::string, Bytes> files;
};

// Runs the tool on font in a fresh directory, with the variables set, and
// then unset again.
Outcome run_with(const fs::path& font, const std::vector<std::pair<const char*, std::string>>& variables,
                 std::vector<std::string> args = {})
{
    for (const auto& [name, value] : variables) setenv(name, value.c_str(), 1);
    ScratchDir dir;
    args.push_back(font.string());
    Outcome outcome{run_ttf2kelmu(args, dir.path()), {}};
    for (const auto& [name, value] : variables) unsetenv(name);
    for (const std::string& name : list_files(dir.path())) outcome.files[name] = read_file_bytes(dir.path() / name);
    return outcome;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (!text.empty() && text.back() != '\n') lines.back() += " (no line end)";
    return lines;
}

// Where the text differs from the one-thread run's: its first differing line.
std::string text_difference(const char* stream, const std::string& want, const std::string& got)
{
    const auto a = lines_of(want), b = lines_of(got);
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    std::ostringstream out;
    out << "  " << stream << " differs from line " << i + 1 << " (" << b.size() << " lines, one thread "
        << a.size() << "): \"" << (i < b.size() ? b[i] : "(ends)") << "\", one thread \""
        << (i < a.size() ? a[i] : "(ends)") << "\"\n";
    return out.str();
}

// How b differs from the one-thread run a, a line a difference; empty when
// it does not.
[[maybe_unused]] std::string differences(const Outcome& a, const Outcome& b)
{
    std::ostringstream out;
    if (a.run.status != b.run.status) out << "  status " << b.run.status << ", one thread " << a.run.status << "\n";
    if (a.run.out != b.run.out) out << text_difference("stdout", a.run.out, b.run.out);
    if (a.run.err != b.run.err) out << text_difference("stderr", a.run.err, b.run.err);
    for (const auto& [name, bytes] : a.files)
        if (!b.files.count(name)) out << "  " << name << " missing (one thread: " << bytes.size() << " bytes)\n";
    for (const auto& [name, bytes] : b.files) {
        const auto expected = a.files.find(name);
        if (expected == a.files.end()) {
            out << "  " << name << " written (" << bytes.size() << " bytes), not on one thread\n";
            continue;
        }
        const Bytes& want = expected->second;
        if (bytes == want) continue;
        const std::size_t common = std::min(want.size(), bytes.size()) / cell_size;
        std::size_t first = common, differing = 0;
        for (std::size_t cell = 0; cell < common; ++cell)
            if (!std::equal(want.begin() + cell * cell_size, want.begin() + (cell + 1) * cell_size,
                            bytes.begin() + cell * cell_size)) {
                first = std::min(first, cell);
                ++differing;
            }
        out << "  " << name << ": " << bytes.size() / cell_size << " cells (one thread " << want.size() / cell_size
            << ")";
        if (differing) out << ", " << differing << " of the first " << common << " differ, from cell " << first;
        out << "\n";
    }
    return out.str();
}

// The calls the shaking library saw in a run, by kind, from KELMU_SHAKE_COUNTS.
[[maybe_unused]] std::map<std::string, unsigned long> read_counts(const fs::path& path)
{
    std::map<std::string, unsigned long> counts;
    std::ifstream in(path);
    std::string name;
    unsigned long n;
    while (in >> name >> n) counts[name] = n;
    return counts;
}

std::string writing(int widthMax)
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "sbit%02dx15", widthMax);
    return std::string("Writing ") + prefix + "A.bin\nWriting " + prefix + "J.bin\n";
}

// The lines of a run that writes the first count usable strikes.
std::string lines_of_strikes(int count)
{
    std::string out = "  Microsoft TrueType/OpenType\n";
    for (int k = 0; k < count; ++k) {
        out += writing(5 + k);
        if (k == tall_after) out += "  Strike 16x16: cell height 16 is above 15 and its glyphs need 16 rows, passed over\n";
    }
    return out;
}

// The lines of a run of talls_among_usable up to (not including) the tall
// strike `stop`, and the files it writes.
std::string lines_with_talls(std::size_t stop, std::size_t& files)
{
    std::string out = "  Microsoft TrueType/OpenType\n";
    files = 0;
    for (int k = 0; k < usable_strikes; ++k) {
        char usable[64];
        std::snprintf(usable, sizeof usable, "Writing sbit%02dx15A.bin\nWriting sbit%02dx15J.bin\n", 5 + k, 5 + k);
        out += usable;
        files += 2;
        for (std::size_t t = 0; t < std::size(talls_among); ++t) {
            const TallAmong& tall = talls_among[t];
            if (tall.after != k) continue;
            if (t == stop) return out;
            char line[128];
            if (tall.fits) {
                std::snprintf(line, sizeof line,
                              "  Strike %dx18: cell height 18 is above 15; its glyphs fit in 14 rows\n"
                              "Writing sbit%dx14A.bin\nWriting sbit%dx14J.bin\n",
                              tall.widthMax, tall.widthMax, tall.widthMax);
                files += 2;
            } else {
                std::snprintf(line, sizeof line,
                              "  Strike %dx16: cell height 16 is above 15 and its glyphs need 16 rows, passed over\n",
                              tall.widthMax);
            }
            out += line;
        }
    }
    return out;
}

// KELMU_SHAKEN_RUNS, KELMU_SHAKEN_FIRST_SEED and KELMU_SHAKEN_PER_MILLE,
// _MAX_US, _LONG_PER_MILLE and _LONG_US change the runs and their sleeps.
// The test stops at the first run that differs; with KELMU_SHAKEN_ALL=1 it
// makes every run and counts those that differ. A seed gives the same
// sleeps again, which makes the run that failed likelier, not certain.
class ShakenTiming : public ::testing::Test {
protected:
    void SetUp() override
    {
#if !defined(KELMU_SHAKE_TIMING) || !defined(KELMU_FAIL_THREAD_START)
        GTEST_SKIP() << "no timing-shaking or thread-refusing library in this build (the sanitizer builds go "
                        "without them: their runtimes must come first in a process)";
#else
        cpu_set_t cpus;
        ASSERT_EQ(sched_getaffinity(0, sizeof cpus, &cpus), 0);
        const int cores = CPU_COUNT(&cpus);
        if (cores < 2)
            GTEST_SKIP() << "this process may run on " << cores << " core only: the tool starts no threads "
                         << "there, so there is no hand-over between threads to shake";
        const char* runner = std::getenv("TTF2KELMU_RUNNER");
        if (runner && *runner) GTEST_SKIP() << "the tool runs under " << runner << ", into which nothing is preloaded";
#endif
    }

    // The run with every thread refused, which composes on the main thread.
    static Outcome one_thread_run(const fs::path& font, const std::vector<std::string>& args = {})
    {
#if defined(KELMU_FAIL_THREAD_START)
        return run_with(font, {{"LD_PRELOAD", KELMU_FAIL_THREAD_START}, {"KELMU_THREADS_ALLOWED", "0"}}, args);
#else
        return run_with(font, {}, args);
#endif
    }

    // Converts font runs times shaken, with seeds from first_seed on, and
    // holds every run to the one-thread run.
    static void expect_shaken_runs_as_on_one_thread(const fs::path& font, const Outcome& one_thread,
                                                    unsigned long runs, unsigned long first_seed,
                                                    const std::vector<std::string>& args = {})
    {
#if defined(KELMU_SHAKE_TIMING)
        runs = number_from_env("KELMU_SHAKEN_RUNS", runs);
        first_seed = number_from_env("KELMU_SHAKEN_FIRST_SEED", first_seed);
        const bool all = number_from_env("KELMU_SHAKEN_ALL", 0) != 0;
        const std::vector<std::pair<const char*, unsigned long>> sleeps{
            {"KELMU_SHAKE_PER_MILLE", number_from_env("KELMU_SHAKEN_PER_MILLE", short_per_mille)},
            {"KELMU_SHAKE_MAX_US", number_from_env("KELMU_SHAKEN_MAX_US", short_max_us)},
            {"KELMU_SHAKE_LONG_PER_MILLE", number_from_env("KELMU_SHAKEN_LONG_PER_MILLE", long_per_mille)},
            {"KELMU_SHAKE_LONG_US", number_from_env("KELMU_SHAKEN_LONG_US", long_max_us)}};
        std::string settings;
        for (const auto& [name, value] : sleeps) settings += std::string(" ") + name + "=" + std::to_string(value);

        ScratchDir counts_dir;  // apart from the tool's directory
        const fs::path counts_file = counts_dir.path() / "counts";
        const auto started = std::chrono::steady_clock::now();
        unsigned long made = 0, differing = 0, threads = 0, calls = 0, slept = 0;
        std::string differing_seeds;
        for (unsigned long r = 0; r < runs; ++r) {
            const unsigned long seed = first_seed + r;
            std::vector<std::pair<const char*, std::string>> variables{
                {"LD_PRELOAD", KELMU_SHAKE_TIMING},
                {"KELMU_SHAKE_SEED", std::to_string(seed)},
                {"KELMU_SHAKE_COUNTS", counts_file.string()},
                // An idle machine: as many workers as the cores and strikes allow.
                {"KELMU_REPORTED_LOAD", "0"}};
            for (const auto& [name, value] : sleeps) variables.push_back({name, std::to_string(value)});
            fs::remove(counts_file);
            const Outcome shaken = run_with(font, variables, args);
            ++made;
            auto counts = read_counts(counts_file);
            const unsigned long shaken_calls =
                counts["lock"] + counts["unlock"] + counts["signal"] + counts["broadcast"] + counts["wait"];
            // Without these the run was not shaken, and shows nothing.
            ASSERT_GE(counts["create"], 1u) << "seed " << seed << ": the tool started no thread, or the library "
                                            << "was not loaded";
            ASSERT_GE(shaken_calls, 1u) << "seed " << seed << ": no mutex or condition variable call of the "
                                        << "tool came through the library";
            threads += counts["create"];
            calls += shaken_calls;
            slept += counts["slept"];
            const std::string diff = differences(one_thread, shaken);
            if (diff.empty()) continue;
            ++differing;
            differing_seeds += " " + std::to_string(seed);
            if (differing <= 3)
                ADD_FAILURE() << "shaken run " << r + 1 << " of " << runs << " differs from the one-thread run "
                              << "(seed " << seed << "; to try its sleeps again: KELMU_SHAKEN_RUNS=1 "
                              << "KELMU_SHAKEN_FIRST_SEED=" << seed << ", or the tool alone under LD_PRELOAD="
                              << KELMU_SHAKE_TIMING << " KELMU_SHAKE_SEED=" << seed << settings << "):\n"
                              << diff;
            if (!all) break;
        }
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        std::printf("  %lu of %lu shaken runs differ (seeds from %lu,%s) in %lld ms: %lu threads, %lu calls, "
                    "%lu slept%s%s\n",
                    differing, made, first_seed, settings.c_str(), static_cast<long long>(ms), threads, calls, slept,
                    differing ? "; differing seeds:" : "", differing_seeds.c_str());
#else
        (void)font, (void)one_thread, (void)runs, (void)first_seed, (void)args;
#endif
    }
};

// Every file the run wrote holds all its cells: none was cut short.
void expect_whole_files(const Outcome& run)
{
    for (const auto& [name, bytes] : run.files)
        ASSERT_EQ(bytes.size(), cell_size * (name.ends_with("A.bin") ? a_file_cells : j_file_cells)) << name;
}

TEST_F(ShakenTiming, ManyWholeStrikesAreWrittenAsOnOneThread)
{
    ScratchDir font_dir;
    const fs::path font = font_dir.path() / "many.ttf";
    write_file_bytes(font, many_strikes());
    const Outcome one_thread = one_thread_run(font);
    // The run the shaken ones are held to is the one meant.
    ASSERT_EQ(one_thread.run.status, 0) << one_thread.run.err;
    ASSERT_EQ(one_thread.run.err, "");
    ASSERT_EQ(one_thread.run.out, lines_of_strikes(usable_strikes));
    ASSERT_EQ(one_thread.files.size(), 2u * usable_strikes);
    ASSERT_NO_FATAL_FAILURE(expect_whole_files(one_thread));
    expect_shaken_runs_as_on_one_thread(font, one_thread, whole_font_runs, 1);
}

// Strike 30 of 40 fails in the second part of its J file, which the second
// worker composes.
constexpr Damage damage{30, a_file_cells + 6100};

TEST_F(ShakenTiming, StrikeDamagedMidwayEndsTheRunAsOnOneThread)
{
    ScratchDir font_dir;
    const fs::path font = font_dir.path() / "damaged.ttf";
    write_file_bytes(font, many_strikes(damage));
    const Outcome one_thread = one_thread_run(font);
    ASSERT_EQ(one_thread.run.status, 1);
    ASSERT_EQ(one_thread.run.err, "  Error: indexFormat 9 is not supported.\n");
    ASSERT_EQ(one_thread.run.out, lines_of_strikes(damage.strike + 1));
    ASSERT_EQ(one_thread.files.size(), 2u * (damage.strike + 1));
    // The damaged strike's J file holds every cell before the damage, and
    // no strike after it has a file.
    char j_name[32];
    std::snprintf(j_name, sizeof j_name, "sbit%02dx15J.bin", 5 + damage.strike);
    ASSERT_EQ(one_thread.files.at(j_name).size(), cell_size * static_cast<std::size_t>(damage.cell - a_file_cells));
    expect_shaken_runs_as_on_one_thread(font, one_thread, damaged_font_runs, 1000001);
}

// Tall strikes are measured on the threads that compose, ahead of their turn;
// what they say and write comes at their turn all the same.
TEST_F(ShakenTiming, TallStrikesMeasuredAmongManyAreWrittenAsOnOneThread)
{
    ScratchDir font_dir;
    const fs::path font = font_dir.path() / "talls.ttf";
    write_file_bytes(font, talls_among_usable(false));
    const Outcome one_thread = one_thread_run(font);
    std::size_t files = 0;
    ASSERT_EQ(one_thread.run.status, 0) << one_thread.run.err;
    ASSERT_EQ(one_thread.run.err, "");
    ASSERT_EQ(one_thread.run.out, lines_with_talls(std::size(talls_among), files));
    ASSERT_EQ(one_thread.files.size(), files);
    ASSERT_NO_FATAL_FAILURE(expect_whole_files(one_thread));
    expect_shaken_runs_as_on_one_thread(font, one_thread, whole_font_runs, 2000001);
}

// Measuring a tall strike meets damage, likely long before its turn: the run
// ends there, after the files of every strike before it, as on one thread.
TEST_F(ShakenTiming, DamageMetMeasuringATallStrikeEndsTheRunAsOnOneThread)
{
    ScratchDir font_dir;
    const fs::path font = font_dir.path() / "damaged_tall.ttf";
    write_file_bytes(font, talls_among_usable(true));
    const Outcome one_thread = one_thread_run(font);
    std::size_t files = 0;
    ASSERT_EQ(one_thread.run.status, 1);
    ASSERT_EQ(one_thread.run.err, "  Error: indexFormat 9 is not supported.\n");
    ASSERT_EQ(one_thread.run.out, lines_with_talls(damaged_tall, files));
    ASSERT_EQ(one_thread.files.size(), files);
    ASSERT_NO_FATAL_FAILURE(expect_whole_files(one_thread));
    expect_shaken_runs_as_on_one_thread(font, one_thread, damaged_font_runs, 3000001);
}

// Outline strikes are drawn as they are measured, each on a FreeType face of
// its own on whichever thread measures it, ahead of its turn; what they say
// and write comes at their turn all the same.
TEST_F(ShakenTiming, OutlineStrikesDrawnAheadAreWrittenAsOnOneThread)
{
    if (!draws_outlines()) GTEST_SKIP() << "built without FreeType";
    ScratchDir font_dir;
    const fs::path font = font_dir.path() / "outlines.ttf";
    write_file_bytes(font, outline_of_every_code(false));
    const Outcome one_thread = one_thread_run(font, outline_sizes);
    ASSERT_EQ(one_thread.run.status, 0) << one_thread.run.err;
    ASSERT_EQ(one_thread.run.err, "");
    // Each size writes its files; the line of 16 rows holds its glyphs, the
    // line of 24 does not.
    const std::string& out = one_thread.run.out;
    ASSERT_TRUE(out.starts_with("  Microsoft TrueType/OpenType\nWriting sbit")) << out;
    ASSERT_NE(out.find("\n  Strike 14x16: cell height 16 is above 15; its glyphs fit in "), std::string::npos) << out;
    ASSERT_TRUE(out.ends_with(" rows, passed over\n")) << out;
    ASSERT_NE(out.find("\n  Strike 21x24: cell height 24 is above 15 and its glyphs need "), std::string::npos) << out;
    ASSERT_EQ(one_thread.files.size(), 10u);
    ASSERT_NO_FATAL_FAILURE(expect_whole_files(one_thread));
    expect_shaken_runs_as_on_one_thread(font, one_thread, outline_runs, 4000001, outline_sizes);
}

// Drawing the strike of 40 pixels meets a glyph FreeType cannot draw, likely
// long before its turn: the run ends there, after the files of every strike
// before it and with none of that strike's, as on one thread.
TEST_F(ShakenTiming, OutlineDamageMetDrawingAheadEndsTheRunAsOnOneThread)
{
    if (!draws_outlines()) GTEST_SKIP() << "built without FreeType";
    ScratchDir font_dir;
    const fs::path font = font_dir.path() / "damaged_outlines.ttf";
    write_file_bytes(font, outline_of_every_code(true));
    const Outcome one_thread = one_thread_run(font, damaged_outline_sizes);
    ASSERT_EQ(one_thread.run.status, 1);
    ASSERT_TRUE(one_thread.run.err.starts_with("  Error: glyph ")) << one_thread.run.err;
    ASSERT_NE(one_thread.run.err.find(" cannot be drawn at 40 pixels: its box of 5120 x "), std::string::npos)
        << one_thread.run.err;
    ASSERT_EQ(one_thread.files.size(), 8u);  // 8, 10, 16 and 11 pixels: not 12, which comes after

    ASSERT_NO_FATAL_FAILURE(expect_whole_files(one_thread));
    expect_shaken_runs_as_on_one_thread(font, one_thread, outline_runs, 5000001, damaged_outline_sizes);
}

}  // namespace
