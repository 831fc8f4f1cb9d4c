#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// A fresh directory under the system's temporary directory, removed with
// everything in it when the test ends.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// With Streams::merged both go to one pipe, as in `ttf2kelmu f.ttf 2>&1 | cat`,
// and out holds what came through it, in order.
enum class Streams { apart, merged };

// Runs args[0], looked up on PATH, with the rest as its arguments in cwd,
// standard input from /dev/null; status 127 when it cannot be started.
ToolRun run_program(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                    Streams streams = Streams::apart);

// Runs the built tool with args in cwd. TTF2KELMU_EXE overrides the binary
// and TTF2KELMU_RUNNER names a program to run it with (wine for the Windows
// build, whose CRLF line ends are then read as LF).
ToolRun run_ttf2kelmu(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                      Streams streams = Streams::apart);

// Regular files in dir, by name, sorted.
std::vector<std::string> list_files(const std::filesystem::path& dir);

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path);
void write_file_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The source tree, for the sample font.
std::filesystem::path source_dir();
