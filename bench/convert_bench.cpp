// Conversion cost against an I/O floor, on fonts built in process.
//   cmake -B build-bench -DKELMU_BENCH=ON -DCMAKE_BUILD_TYPE=Release && cmake --build build-bench -j
//   build-bench/bench/kelmu_bench
// Figures go to standard error; the tool's own "Writing" lines are discarded.
// Ratios are taken between medians of interleaved repetitions.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench_fonts.h"
#include "support/system_file.h"
#include "driver/font_image_file.h"
#include "driver/gunzip.h"
#include "driver/run.h"
#include "cells/cell_file.h"
#include "cells/code_order.h"
#include "cells/file_name.h"
#include "pipeline/compose_ahead.h"
#include "sfnt/glyph_image.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

constexpr int cells_per_strike = a_file_cells + j_file_cells;

const BenchFont& font(int which)
{
    static const std::vector<BenchFont> fonts = {typical_font(), worst_font(), many_font()};
    return fonts.at(static_cast<std::size_t>(which));
}

fs::path font_path(const BenchFont& f)
{
    return fs::current_path() / (std::string(f.name) + ".ttf");
}

void convert(benchmark::State& state)
{
    const BenchFont& f = font(static_cast<int>(state.range(0)));
    state.SetLabel(f.name);
    const std::string path = font_path(f).string();
    // Everything the tool does after its command line: read the file whole, convert.
    for (auto _ : state) convert_font(load_font_image(path.c_str()));
    const double strikes = double(state.iterations()) * f.strikes;
    state.counters["per_strike"] = benchmark::Counter(strikes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_cell"] = benchmark::Counter(strikes * cells_per_strike, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The least any converter must do: read the font whole and write the same
// bytes to the same number of files.
void io_floor(benchmark::State& state)
{
    const BenchFont& f = font(static_cast<int>(state.range(0)));
    state.SetLabel(f.name);
    std::vector<std::uint8_t> cells(std::size_t(j_file_cells) * 32, 0x55);
    std::vector<std::uint8_t> buffer(f.bytes.size());
    for (auto _ : state) {
        std::FILE* in = std::fopen(font_path(f).c_str(), "rb");
        if (std::fread(buffer.data(), 1, buffer.size(), in) != buffer.size()) std::perror("fread");
        std::fclose(in);
        for (int s = 0; s < f.strikes; ++s) {
            const int sizes[2] = {a_file_cells, j_file_cells};
            for (int k = 0; k < 2; ++k) {
                const std::string name = "floor" + std::to_string(s) + (k ? "J.bin" : "A.bin");
                std::FILE* out = std::fopen(name.c_str(), "wb");
                std::fwrite(cells.data(), 32, std::size_t(sizes[k]), out);
                std::fclose(out);
            }
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}

// efont's b14 (xfonts-efont-unicode): 32,000 glyphs, as Debian ships it
// and as the BDF pcf2bdf writes of it, gzip-compressed too, where they can
// be had.
const char* const x11_names[] = {"b14.pcf.gz", "b14.bdf.gz"};
constexpr char b14_path[] = "/usr/share/fonts/X11/misc/b14.pcf.gz";

// The path of the benchmark's X11 font, or "" after skipping it.
std::string x11_font_path(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(x11_names[which]);
    const fs::path path = fs::current_path() / x11_names[which];
    if (!fs::exists(path)) {
        const SystemFile b14 = system_file(b14_path);
        const std::string why = b14.status == SystemFile::there ? "no pcf2bdf (Debian package pcf2bdf)" : b14.message;
        state.SkipWithError(why.c_str());
        return {};
    }
    return path.string();
}

void convert_x11(benchmark::State& state)
{
    const std::string path = x11_font_path(state);
    if (path.empty()) return;
    for (auto _ : state) convert_font(load_font_image(path.c_str()));
}

// The least such a run must do: read the file (inflating it where it is
// compressed) and write the two files.
void x11_floor(benchmark::State& state)
{
    const std::string path = x11_font_path(state);
    if (path.empty()) return;
    std::vector<std::uint8_t> cells(std::size_t(j_file_cells) * 32, 0x55);
    for (auto _ : state) {
        const FontImage file = load_font_image(path.c_str());
        const FontImage font = is_gzip(file) ? gunzip_font_image(file) : file;
        benchmark::DoNotOptimize(font.bytes.data());
        const int sizes[2] = {a_file_cells, j_file_cells};
        for (int k = 0; k < 2; ++k) {
            std::FILE* out = std::fopen(k ? "x11floorJ.bin" : "x11floorA.bin", "wb");
            std::fwrite(cells.data(), 32, std::size_t(sizes[k]), out);
            std::fclose(out);
        }
    }
}

#ifdef TTF2KELMU_EXE
constexpr char not_a_font[] = "empty.bin";

double seconds_of(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; }

// Start-up alone: the real tool on an 8-byte file that is not a font, which it
// refuses at once. Wall time is the loop's; the tool's own CPU time (user and
// system, from wait4) is the counter, since the waiting parent spends next to none.
void empty_run(benchmark::State& state)
{
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    char tool[] = TTF2KELMU_EXE;
    char file[sizeof not_a_font];
    std::copy(std::begin(not_a_font), std::end(not_a_font), file);
    char* tool_args[] = {tool, file, nullptr};
    double cpu = 0;
    for (auto _ : state) {
        pid_t pid = -1;
        // posix_spawn does not copy this process's pages, so its size costs nothing.
        if (posix_spawn(&pid, tool, &quiet, nullptr, tool_args, environ) != 0) {
            state.SkipWithError("cannot start ttf2kelmu");
            break;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        cpu += seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
        // A run that did not refuse the file measured something else.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) {
            state.SkipWithError("ttf2kelmu did not refuse the 8-byte file with status 1");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
    state.counters["tool_cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
}
#endif

// Short repetitions, interleaved at random with the others', so that a
// shared machine's slow spells fall on conversion and floor alike.
BENCHMARK(convert)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(15);
BENCHMARK(io_floor)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(15);
BENCHMARK(convert_x11)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(15);
BENCHMARK(x11_floor)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(15);
#ifdef TTF2KELMU_EXE
// Real time decides the iterations: the parent's own CPU time is almost nil.
BENCHMARK(empty_run)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(15);
#endif

// Keeps each benchmark's median real time (and its counters' medians) so the
// ratios come from this one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    std::map<std::string, double> counters;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                std::string name = run.run_name.function_name;
                if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
                seconds[name] = run.GetAdjustedRealTime() / 1e3;
                for (const auto& [counter, value] : run.counters) counters[name + ":" + counter] = value;
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Peak resident memory of the real tool converting a font, in KiB. A child
// counts the pages it had before exec, so it is forked at the very start,
// while this process is still small, and waits in its own directory (so its
// files land in the scratch space, apart from the others') for the font's path.
struct ToolProbe {
    pid_t pid = -1;
    int path_pipe = -1;
};

ToolProbe start_tool_probe(const char* tool, const fs::path& dir)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[1]);
        char path[4096] = {};
        std::size_t used = 0;
        ssize_t got;
        while (used < sizeof path - 1 && (got = read(fds[0], path + used, sizeof path - 1 - used)) > 0)
            used += static_cast<std::size_t>(got);
        if (used == 0 || chdir(dir.c_str()) != 0) _exit(0);
        if (!std::freopen("/dev/null", "w", stdout)) std::perror("freopen");
        execl(tool, tool, path, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    return {pid, fds[1]};
}

struct ProbeResult {
    long peak_kib = -1;
    int files = 0;  // written by the tool: two per usable strike
};

ProbeResult probe_tool(ToolProbe probe, const fs::path& dir, const fs::path& font_file)
{
    const std::string path = font_file.string();
    if (probe.pid < 0 || write(probe.path_pipe, path.data(), path.size()) != ssize_t(path.size())) return {};
    close(probe.path_pipe);
    int status = 0;
    rusage usage{};
    wait4(probe.pid, &status, 0, &usage);
    ProbeResult result;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) result.peak_kib = usage.ru_maxrss;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".bin") ++result.files;
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    const fs::path scratch = fs::temp_directory_path() / ("kelmu-bench-" + std::to_string(getpid()));
    const fs::path probe_dir = scratch / "probe";
    fs::create_directories(probe_dir);
#ifdef TTF2KELMU_EXE
    const ToolProbe probe = start_tool_probe(TTF2KELMU_EXE, probe_dir);
#endif
    fs::current_path(scratch);
    for (int i = 0; i < 3; ++i) {
        const BenchFont& f = font(i);
        std::FILE* out = std::fopen(font_path(f).c_str(), "wb");
        std::fwrite(f.bytes.data(), 1, f.bytes.size(), out);
        std::fclose(out);
        std::cerr << f.name << ": " << f.bytes.size() << " bytes, " << f.strikes << " strikes\n";
    }
    if (system_file(b14_path).status == SystemFile::there) {
        std::error_code ignored;
        fs::copy_file(b14_path, x11_names[0], ignored);
        const std::string bdf = std::string("pcf2bdf ") + b14_path + " 2>/dev/null | gzip -6 >" + x11_names[1];
        if (std::system(bdf.c_str()) != 0) fs::remove(x11_names[1], ignored);
    }
#ifdef TTF2KELMU_EXE
    if (std::FILE* out = std::fopen(not_a_font, "wb")) {
        std::fputs("notafont", out);
        std::fclose(out);
    }
#endif
    // The tool's progress lines would drown the figures.
    if (!std::freopen("/dev/null", "w", stdout)) std::perror("freopen");

    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {interleave, aggregates});
    int arg_count = static_cast<int>(args.size());
    benchmark::Initialize(&arg_count, args.data());
    RatioReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto& s = reporter.seconds;
    const auto get = [&](const std::string& name) {
        const auto it = s.find(name);
        return it == s.end() ? 0.0 : it->second;
    };
    const double typical = get("convert/0"), worst = get("convert/1");
    if (typical > 0 && worst > 0)
        std::fprintf(stderr, "worst / typical per strike: %.2f\n", worst / typical);
    for (int i = 0; i < 3; ++i) {
        const double c = get("convert/" + std::to_string(i)), f = get("io_floor/" + std::to_string(i));
        if (c > 0 && f > 0)
            std::fprintf(stderr, "%s: conversion / I/O floor: %.2f (%.3f ms per strike, %.1f ns per cell)\n",
                         font(i).name, c / f, c * 1e3 / font(i).strikes,
                         c * 1e9 / (font(i).strikes * double(cells_per_strike)));
    }
    for (int i = 0; i < 2; ++i) {
        const double c = get("convert_x11/" + std::to_string(i)), f = get("x11_floor/" + std::to_string(i));
        if (c > 0 && f > 0)
            std::fprintf(stderr, "%s: conversion / (reading, inflating and writing two files): %.2f (%.2f ms against %.2f ms)\n",
                         x11_names[i], c / f, c * 1e3, f * 1e3);
    }
#ifdef TTF2KELMU_EXE
    const double empty_wall = get("empty_run");
    const auto cpu = reporter.counters.find("empty_run:tool_cpu_ms");
    if (empty_wall > 0 && cpu != reporter.counters.end())
        std::fprintf(stderr, "empty run (start-up alone): %.3f ms wall, %.3f ms CPU\n", empty_wall * 1e3,
                     cpu->second);
    const BenchFont& many = font(2);
    const ProbeResult probed = probe_tool(probe, probe_dir, font_path(many));
    const std::size_t limit_kib = many.bytes.size() / 1024 + 8 * 1024;
    // Two files per strike, or the per-strike figures above mean nothing.
    std::fprintf(stderr, "many: ttf2kelmu wrote %d files%s; peak resident memory %ld KiB, font + 8 MiB %zu KiB: %s\n",
                 probed.files, probed.files == 2 * many.strikes ? "" : " (not two per strike)", probed.peak_kib,
                 limit_kib,
                 probed.peak_kib < 0 ? "run failed" : std::size_t(probed.peak_kib) < limit_kib ? "under" : "OVER");
#endif
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(scratch, ignored);
    return 0;
}
