#pragma once

#include <string>

// What fail throws in tests and the fuzz target, in place of exiting.
struct FailCalled {
    std::string message;
};

// The message fail was called with while running f, or "(no failure)".
template <typename F>
std::string failure_of(F&& f)
{
    try {
        f();
    } catch (const FailCalled& failure) {
        return failure.message;
    }
    return "(no failure)";
}
