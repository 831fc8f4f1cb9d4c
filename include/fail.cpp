/*
 * Formats an error message into a string of exactly its length and throws it, and prints such a
 * message on standard error.
 */
#include "fail.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

void fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Measuring uses up its argument list, so the formatting pass needs another.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(message.data(), message.size() + 1, format, args);
    va_end(args);
    throw Failure{std::move(message)};
}

void report_failure(const std::string& message)
{
    std::fflush(stdout);
    std::fputs("  Error: ", stderr);
    std::fputs(message.c_str(), stderr);
    std::fputs("\n", stderr);
}
