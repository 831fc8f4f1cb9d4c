// Conversion cost against an I/O floor, on fonts built in process.
//   cmake -B build-bench -DKELMU_BENCH=ON -DCMAKE_BUILD_TYPE=Release && cmake --build build-bench -j
//   build-bench/bench/kelmu_bench
// Figures go to standard error; the tool's own "Writing" lines are discarded.
// Ratios are taken between medians of interleaved repetitions.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench_fonts.h"
#include "driver/font_image_file.h"
#include "driver/run.h"
#include "strike/cell_file.h"

namespace fs = std::filesystem;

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
        std::fread(buffer.data(), 1, buffer.size(), in);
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

// Short repetitions, interleaved at random with the others', so that a
// shared machine's slow spells fall on conversion and floor alike.
BENCHMARK(convert)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(15);
BENCHMARK(io_floor)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(15);

// Keeps each benchmark's median real time so the ratios come from this one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                seconds[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime() / 1e3;
        ConsoleReporter::ReportRuns(runs);
    }
};

// Peak resident memory of the real tool converting a font, in KiB. A child
// counts the pages it had before exec, so it is forked at the very start,
// while this process is still small, and waits there for the font's path.
struct ToolProbe {
    pid_t pid = -1;
    int path_pipe = -1;
};

ToolProbe start_tool_probe(const char* tool)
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
        if (used == 0) _exit(0);
        std::freopen("/dev/null", "w", stdout);
        execl(tool, tool, path, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    return {pid, fds[1]};
}

long peak_memory_of_tool(ToolProbe probe, const fs::path& font_file)
{
    const std::string path = font_file.string();
    if (probe.pid < 0 || write(probe.path_pipe, path.data(), path.size()) != ssize_t(path.size())) return -1;
    close(probe.path_pipe);
    int status = 0;
    rusage usage{};
    wait4(probe.pid, &status, 0, &usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef TTF2KELMU_EXE
    const ToolProbe probe = start_tool_probe(TTF2KELMU_EXE);
#endif
    const fs::path scratch = fs::temp_directory_path() / ("kelmu-bench-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    fs::current_path(scratch);
    for (int i = 0; i < 3; ++i) {
        const BenchFont& f = font(i);
        std::FILE* out = std::fopen(font_path(f).c_str(), "wb");
        std::fwrite(f.bytes.data(), 1, f.bytes.size(), out);
        std::fclose(out);
        std::cerr << f.name << ": " << f.bytes.size() << " bytes, " << f.strikes << " strikes\n";
    }
    // The tool's progress lines would drown the figures.
    std::freopen("/dev/null", "w", stdout);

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
#ifdef TTF2KELMU_EXE
    const long peak = peak_memory_of_tool(probe, font_path(font(2)));
    std::fprintf(stderr, "many: peak resident memory of ttf2kelmu %ld KiB, font %zu KiB\n", peak,
                 font(2).bytes.size() / 1024);
#endif
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(scratch, ignored);
    return 0;
}
