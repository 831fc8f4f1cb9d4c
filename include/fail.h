#pragma once

#include <exception>
#include <string>

// The one error reporter. fail formats the message and throws it as a
// Failure; run_tool catches it once, prints "  Error: " and the message on
// standard error after flushing standard output, and exits with status 1.
// Unwinding closes the output file being written, which keeps every cell
// written to it so far. Composing threads catch it too and hand it to the
// thread that writes, which reports it in the one-thread run's place.
#if defined(__GNUC__) || defined(__clang__)
#define KELMU_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KELMU_PRINTF(fmt, args)
#endif

struct Failure {
    std::string message;
};

[[noreturn]] void fail(const char* format, ...) KELMU_PRINTF(1, 2);

// Runs f, and keeps what ended it, if anything did: for work whose failure
// is reported later, or on another thread, at the point where a one-thread
// run would have met it.
template <typename F>
std::exception_ptr capture_failure(F&& f)
{
    try {
        f();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Prints the error line of a failure: standard output first, so that with
// both streams on one pipe the error follows the lines that came before it.
void report_failure(const std::string& message);
