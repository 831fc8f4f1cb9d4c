#pragma once

#include <span>
#include <string>

// A file of the system's that a test reads, looked up in the table of
// tools/test_deps.sh (made into system_files_table.h when the build is
// configured), which names the Debian package shipping it and which
// tools/run_tests.sh installs. A path the table does not list fails the test
// on every machine, whether or not the file is there.
//
//   C++ test program:  if (const int status = system_file_status(path)) return status;
//   GoogleTest test:   KELMU_REQUIRE_SYSTEM_FILE(path);
//   shell test:        . tools/test_deps.sh; system_file_check PATH || skip
struct SystemFileRow {
    const char* path;
    const char* package;
};

// The table's rows.
std::span<const SystemFileRow> system_file_table();

struct SystemFile {
    enum Status { there, missing, unlisted };
    Status status;
    std::string path;
    // For missing and unlisted: the line that says why the test cannot use
    // the file, ending in ": skipped", ": failing, CI=true" or ": failing".
    std::string message;

    bool fails() const;  // unlisted, or missing with CI=true
};

SystemFile system_file(const std::string& path, std::span<const SystemFileRow> rows = system_file_table());

// The package of path's row, or "" for a path without one.
std::string system_file_package(const std::string& path, std::span<const SystemFileRow> rows = system_file_table());

// With CI=true a missing dependency fails the test instead of skipping it.
bool ci_requires_everything();

// Exit status for a test program of its own: 0 when the file is there;
// otherwise prints the message and returns 77 (skipped), or 1 where it fails.
int system_file_status(const std::string& path);

// In a GoogleTest test: fails or skips it unless path is a listed file that
// is there.
#define KELMU_REQUIRE_SYSTEM_FILE(path)                                       \
    do {                                                                      \
        const SystemFile kelmu_system_file_ = system_file(path);              \
        if (kelmu_system_file_.fails()) FAIL() << kelmu_system_file_.message; \
        if (kelmu_system_file_.status != SystemFile::there)                   \
            GTEST_SKIP() << kelmu_system_file_.message;                       \
    } while (0)
