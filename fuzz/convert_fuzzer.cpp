// The whole conversion on one input, its files written into memory. Built
// with libFuzzer (KELMU_FUZZ) this is the fuzz target, on one thread; built
// with KELMU_FUZZ_REPLAY_MAIN it replays the committed regressions and any
// files or directories named on the command line, each on one thread and
// again with strikes composed ahead on two, and ends in a crash where the
// two runs differ.
//
// An input that begins with the bytes 00 2D 73 ("\0-s") asks for outlines:
// the next byte gives how many sizes (1 to 4), each of the next bytes one
// size (4 to 64), the byte after them the hinting (font, auto or none), and
// the rest is the font.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "driver/run.h"
#include "replay_inputs.h"
#include "support/fail_throws.h"

namespace {

[[noreturn]] void give_up(const char* what)
{
    std::perror(what);
    std::abort();
}

// The tool's lines are not wanted; done at the first input, so that a
// libFuzzer parent that only spawns workers keeps its own output.
void silence_stdout()
{
    static bool silenced = false;
    if (silenced) return;
    if (!std::freopen("/dev/null", "w", stdout)) give_up("freopen");
    silenced = true;
}

// The lowest free file descriptor.
int lowest_free_fd()
{
    const int fd = open("/dev/null", O_RDONLY);
    if (fd < 0) give_up("open /dev/null");
    close(fd);
    return fd;
}

// A conversion that leaves an output file open would, input after input, run
// out of descriptors and then fail every run with "fopen"; catch it at once.
// Each conversion is held to its own before-count: libFuzzer itself opens
// and closes descriptors between inputs.
void check_descriptors(int before)
{
    const int after = lowest_free_fd();
    if (after != before) {
        std::fprintf(stderr, "a conversion left a file descriptor open (%d, was %d)\n", after, before);
        std::abort();
    }
}

// What a conversion left: its files, and the message fail was called with,
// or "" when it ran to its end.
struct Converted {
    std::vector<MemoryFile> files;
    std::string message;
};

// The sizes and hinting an input asks for, and the font after them.
OutlineRequest outline_request(const std::uint8_t*& data, std::size_t& size)
{
    OutlineRequest request;
    if (size < 5 || data[0] != 0x00 || data[1] != '-' || data[2] != 's') return request;
    const std::size_t count = 1 + data[3] % 4;
    if (size < 5 + count) return request;
    for (std::size_t i = 0; i < count; ++i) {
        // Each size once, as the command line takes them.
        const int pixels = 4 + data[4 + i] % 61;
        if (std::find(request.sizes.begin(), request.sizes.end(), pixels) == request.sizes.end())
            request.sizes.push_back(pixels);
    }
    constexpr OutlineHinting hintings[] = {OutlineHinting::font, OutlineHinting::autohint, OutlineHinting::none};
    request.hinting = hintings[data[4 + count] % 3];
    data += 5 + count;
    size -= 5 + count;
    return request;
}

Converted convert_input(const std::uint8_t* data, std::size_t size, unsigned workers, bool count_only)
{
    silence_stdout();
    const int free_before = lowest_free_fd();
    const OutlineRequest outlines = outline_request(data, size);
    const FontImage font{{data, size}, nullptr, std::nullopt};
    Converted out;
    try {
        convert_font(font, CellSink{{}, &out.files, count_only}, workers, {}, nullptr, outlines);
    } catch (const Failure& failure) {
        out.message = failure.message;
    }
    std::fflush(stdout);
    check_descriptors(free_before);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    convert_input(data, size, 1, true);
    return 0;
}

#ifdef KELMU_FUZZ_REPLAY_MAIN

// Replays every regression input and every path given; a directory stands for
// the regular files in it. Ends with status 0 unless a sanitizer or an
// uncaught exception ends it first.
int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::exists(KELMU_REGRESSIONS_DIR)) add_replay_inputs(KELMU_REGRESSIONS_DIR, inputs);
    for (int i = 1; i < argc; ++i) add_replay_inputs(argv[i], inputs);
    for (const auto& path : inputs) {
        std::fprintf(stderr, "%s: ", path.filename().c_str());
        std::fflush(stderr);
        const std::vector<std::uint8_t> bytes = read_replay_input(path);
        const Converted alone = convert_input(bytes.data(), bytes.size(), 1, false);
        // Three threads: two workers beside the writer.
        const Converted ahead = convert_input(bytes.data(), bytes.size(), 3, false);
        bool same = alone.message == ahead.message && alone.files.size() == ahead.files.size();
        for (std::size_t i = 0; same && i < alone.files.size(); ++i)
            same = alone.files[i].name == ahead.files[i].name && alone.files[i].bytes == ahead.files[i].bytes;
        if (!same) {
            std::fprintf(stderr, "composed ahead, the run differs from the run on one thread\n");
            std::abort();
        }
        std::fprintf(stderr, "%s, %zu files\n", alone.message.empty() ? "converted" : alone.message.c_str(),
                     alone.files.size());
    }
    std::fprintf(stderr, "replayed %zu inputs\n", inputs.size());
    return 0;
}

#endif
