// The converter's cells against FreeType's on every font both read. Each
// input is read by the converter in memory, as convert_fuzzer does, and by
// FreeType from the same bytes: every member with FT_New_Memory_Face, for
// sfnt every strike by FT_Select_Size and every glyph the cells reach from
// its embedded bitmaps only, for PCF and BDF through FreeType's drivers.
// Where both read a strike, every cell the converter composed is compared
// with the cell the tests' FreeType oracle builds from FreeType's bitmap and
// metrics. A difference that no row of the table below accounts for is a
// finding: both cells are drawn as text and the run aborts.
//
// Built with libFuzzer (KELMU_FUZZ) this is the fuzz target; built with
// KELMU_FUZZ_REPLAY_MAIN it compares every file or directory named on the
// command line and the committed regressions under regressions/freetype_diff.
// With KELMU_FREETYPE_DIFF_COUNTS naming a directory, each process keeps
// its counts (inputs, comparisons, cells per table row) in a file of its own
// there, rewritten as it goes and at exit; tools/ci/fuzz.sh adds them up.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "freetype_compare.h"
#include "replay_inputs.h"

namespace {

Counts counts;

// Set at the first input and never freed: the counts are written at exit,
// after static objects are gone.
const std::string* counts_path = nullptr;

void write_counts()
{
    if (!counts_path || counts_path->empty()) return;
    const std::string tmp = *counts_path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return;
    std::fputs(counts_text(counts).c_str(), f);
    std::fclose(f);
    std::rename(tmp.c_str(), counts_path->c_str());
}

[[noreturn]] void give_up(const char* what)
{
    std::perror(what);
    std::abort();
}

// The tool's lines are not wanted; done at the first input, so that a
// libFuzzer parent that only spawns workers keeps its own output.
void start_once()
{
    static bool started = false;
    if (started) return;
    if (!std::freopen("/dev/null", "w", stdout)) give_up("freopen");
    started = true;
    const char* dir = std::getenv("KELMU_FREETYPE_DIFF_COUNTS");
    counts_path = new std::string(dir && *dir ? std::string(dir) + "/counts." + std::to_string(getpid()) : "");
    std::atexit(write_counts);
}

void compare_one(const std::uint8_t* data, std::size_t size)
{
    start_once();
    compare_with_freetype(data, size, counts, [](const std::string& text) {
        write_counts();
        std::fprintf(stderr, "\n%s", text.c_str());
        std::fflush(stderr);
        std::abort();
    });
    if (counts.inputs % 256 == 0) write_counts();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    compare_one(data, size);
    return 0;
}

#ifdef KELMU_FUZZ_REPLAY_MAIN

// Compares every regression input and every path given; a directory stands
// for the regular files in it. Ends with status 0 unless a finding aborts it.
// With --slots, checks the sfnt fonts given for glyphs whose rows run past
// their slot instead.
int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--slots") {
        // The glyphs of sfnt fonts whose rows run past their slot.
        SlotCheck all;
        for (int i = 2; i < argc; ++i) {
            const std::vector<std::uint8_t> bytes = read_replay_input(argv[i]);
            const SlotCheck c = check_slots(bytes.data(), bytes.size());
            std::printf("%s: %ld strikes, %ld glyphs listed, %ld with rows past their slot, %ld of them into the "
                        "next image\n",
                        argv[i], c.strikes, c.listed, c.short_slots, c.into_next_image);
            all.strikes += c.strikes;
            all.listed += c.listed;
            all.short_slots += c.short_slots;
            all.into_next_image += c.into_next_image;
        }
        std::printf("%d files: %ld strikes, %ld glyphs listed, %ld with rows past their slot, %ld of them into the "
                    "next image\n",
                    argc - 2, all.strikes, all.listed, all.short_slots, all.into_next_image);
        return 0;
    }
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::exists(KELMU_REGRESSIONS_DIR)) add_replay_inputs(KELMU_REGRESSIONS_DIR, inputs);
    for (int i = 1; i < argc; ++i) add_replay_inputs(argv[i], inputs);
    for (const auto& path : inputs) {
        const std::vector<std::uint8_t> bytes = read_replay_input(path);
        const long before = counts.cells_compared;
        compare_one(bytes.data(), bytes.size());
        std::fprintf(stderr, "%s: %ld cells compared\n", path.filename().c_str(), counts.cells_compared - before);
    }
    print_counts(counts, stderr);
    std::fprintf(stderr, "compared %zu inputs\n", inputs.size());
    return 0;
}

#endif
