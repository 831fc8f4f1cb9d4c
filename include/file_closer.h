#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

// Closes a file that a failure leaves open; files written in full are closed
// by hand, so that a failed close is seen.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Why fopen refused path, errno being error: some C libraries refuse a
// directory as they would a file they may not touch, and say so.
inline int open_error(const char* path, int error)
{
    struct stat status;
    return stat(path, &status) == 0 && (status.st_mode & S_IFMT) == S_IFDIR ? EISDIR : error;
}
