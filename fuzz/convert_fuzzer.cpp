// The whole conversion on one input, in a scratch directory. Built with
// libFuzzer (KELMU_FUZZ) this is the fuzz target; built with
// KELMU_FUZZ_REPLAY_MAIN it replays the committed regressions and any files
// or directories named on the command line.
//
// libFuzzer writes new corpus units and crash files relative to the directory
// it was started in, and the target changes directory at its first input, so
// every path handed to the fuzzer must be absolute.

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
#include "support/fail_throws.h"

namespace {

std::filesystem::path scratch_dir;
int first_free_fd = -1;

void remove_scratch_dir()
{
    std::error_code ignored;
    std::filesystem::remove_all(scratch_dir, ignored);
}

[[noreturn]] void give_up(const char* what)
{
    std::perror(what);
    std::abort();
}

// Done at the first input rather than at start-up, so that a libFuzzer parent
// that only spawns workers never leaves its own directory.
void enter_scratch_dir()
{
    if (!scratch_dir.empty()) return;
    std::error_code ec;
    const char* base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    std::string name = std::string(base) + "/kelmu-fuzz.XXXXXX";
    if (!mkdtemp(name.data())) give_up("mkdtemp");
    scratch_dir = name;
    if (chdir(name.c_str()) != 0) give_up("chdir");
    if (!std::freopen("/dev/null", "w", stdout)) give_up("freopen");
    std::atexit(remove_scratch_dir);
}

// A conversion that leaves an output file open would, input after input, run
// out of descriptors and then fail every run with "fopen"; catch it at once.
void check_descriptors()
{
    const int fd = open("/dev/null", O_RDONLY);
    if (fd < 0) give_up("open /dev/null");
    close(fd);
    if (first_free_fd < 0) first_free_fd = fd;
    if (fd != first_free_fd) {
        std::fprintf(stderr, "a conversion left a file descriptor open (%d, was %d)\n", fd,
                     first_free_fd);
        std::abort();
    }
}

void clear_scratch_dir()
{
    for (const auto& entry : std::filesystem::directory_iterator(scratch_dir))
        std::filesystem::remove_all(entry.path());
}

// The message fail was called with, or "" when the conversion ran to its end.
std::string convert_input(const std::uint8_t* data, std::size_t size)
{
    enter_scratch_dir();
    check_descriptors();
    const FontImage font{{data, size}, nullptr, std::nullopt};
    std::string message;
    try {
        convert_font(font);
    } catch (const Failure& failure) {
        message = failure.message;
    }
    std::fflush(stdout);
    clear_scratch_dir();
    check_descriptors();
    return message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    convert_input(data, size);
    return 0;
}

#ifdef KELMU_FUZZ_REPLAY_MAIN

namespace {

void add_inputs(const std::filesystem::path& path, std::vector<std::filesystem::path>& inputs)
{
    if (std::filesystem::is_directory(path)) {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.is_regular_file()) found.push_back(std::filesystem::absolute(entry.path()));
        std::sort(found.begin(), found.end());
        inputs.insert(inputs.end(), found.begin(), found.end());
    } else {
        inputs.push_back(std::filesystem::absolute(path));
    }
}

std::vector<std::uint8_t> read_input(const std::filesystem::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) give_up(path.c_str());
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    if (std::ferror(file)) give_up(path.c_str());
    std::fclose(file);
    return bytes;
}

}  // namespace

// Replays every regression input and every path given; a directory stands for
// the regular files in it. Ends with status 0 unless a sanitizer or an
// uncaught exception ends it first.
int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::exists(KELMU_REGRESSIONS_DIR)) add_inputs(KELMU_REGRESSIONS_DIR, inputs);
    for (int i = 1; i < argc; ++i) add_inputs(argv[i], inputs);
    for (const auto& path : inputs) {
        std::fprintf(stderr, "%s: ", path.filename().c_str());
        std::fflush(stderr);
        const std::vector<std::uint8_t> bytes = read_input(path);
        const std::string message = convert_input(bytes.data(), bytes.size());
        std::fprintf(stderr, "%s\n", message.empty() ? "converted" : message.c_str());
    }
    std::fprintf(stderr, "replayed %zu inputs\n", inputs.size());
    return 0;
}

#endif
