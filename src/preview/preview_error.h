#pragma once

#include <stdexcept>

// A failure the user can act on; main prints it as one "  Error: " line.
struct PreviewError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A malformed command line; main prints the usage lines, then the fault.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
