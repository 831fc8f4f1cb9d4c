#pragma once

#include <cstdio>
#include <memory>

// Closes a file that a failure leaves open; files written in full are closed
// by hand, so that a failed close is seen.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;
