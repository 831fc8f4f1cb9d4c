#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

// Gives each test an empty directory of its own, removed afterwards.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Every path under dir, relative to it.
    std::set<std::string> listing() const;

    std::filesystem::path dir;
};
