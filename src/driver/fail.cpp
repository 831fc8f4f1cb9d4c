#include "fail.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// std::exit, not abort or _exit: the C streams are flushed and closed, so the
// output file being written keeps every cell made before the failure.
void fail(const char* format, ...)
{
    // Standard output first: with both streams on one pipe the error must
    // follow the lines that came before it.
    std::fflush(stdout);
    std::fputs("  Error: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputs("\n", stderr);
    std::exit(1);
}
