#pragma once

#include <string>

#include "fail.h"

// The message fail was called with while running f, or "(no failure)".
template <typename F>
std::string failure_of(F&& f)
{
    try {
        f();
    } catch (const Failure& failure) {
        return failure.message;
    }
    return "(no failure)";
}
