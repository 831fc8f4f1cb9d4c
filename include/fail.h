#pragma once

// The one error reporter. The tool's version prints "  Error: " and the
// message to standard error and exits with status 1 through the ordinary
// exit, so open output streams keep every cell written so far. Tests and the
// fuzz target link a version that throws FailCalled instead.
#if defined(__GNUC__) || defined(__clang__)
#define KELMU_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KELMU_PRINTF(fmt, args)
#endif

[[noreturn]] void fail(const char* format, ...) KELMU_PRINTF(1, 2);
