#pragma once

// What every floor program does around its own work: read the font whole
// and write the converter's files as zeros, as the converter writes them
// (unbuffered, in 64 KiB blocks). Each floor names itself in its messages.

#include <cstdio>
#include <cstdlib>
#include <vector>

extern const char* const floor_program;

[[noreturn]] inline void stop(const char* what, const char* name)
{
    std::fprintf(stderr, "%s: %s: %s\n", floor_program, what, name);
    std::exit(1);
}

inline std::vector<unsigned char> read_whole(const char* path)
{
    std::FILE* in = std::fopen(path, "rb");
    if (!in) stop("cannot open", path);
    std::vector<unsigned char> bytes;
    std::fseek(in, 0, SEEK_END);
    const long size = std::ftell(in);
    std::fseek(in, 0, SEEK_SET);
    if (size < 0) stop("cannot size", path);
    bytes.resize(static_cast<std::size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) stop("cannot read", path);
    std::fclose(in);
    return bytes;
}

// Writes each NAME SIZE pair of args[first, count) as SIZE zero bytes.
inline void write_zero_files(char** args, int first, int count)
{
    constexpr std::size_t block = std::size_t(1) << 16;
    const std::vector<unsigned char> zeros(block, 0);
    for (int i = first; i + 1 < count; i += 2) {
        const char* name = args[i];
        std::size_t left = std::strtoull(args[i + 1], nullptr, 10);
        std::FILE* out = std::fopen(name, "wb");
        if (!out) stop("cannot create", name);
        std::setvbuf(out, nullptr, _IONBF, 0);
        while (left > 0) {
            const std::size_t n = left < block ? left : block;
            if (std::fwrite(zeros.data(), 1, n, out) != n) stop("cannot write", name);
            left -= n;
        }
        if (std::fclose(out) != 0) stop("cannot close", name);
    }
}
