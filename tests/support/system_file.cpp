/*
 * Looks a path up in the table first and on disk only when it has a row, so an unlisted path fails
 * even where the file exists. The result carries the message, and the exit status is derived from
 * it.
 */
#include "support/system_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "system_files_table.h"

std::span<const SystemFileRow> system_file_table()
{
    return system_file_rows;
}

bool ci_requires_everything()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

std::string system_file_package(const std::string& path, std::span<const SystemFileRow> rows)
{
    for (const SystemFileRow& row : rows)
        if (path == row.path) return row.package;
    return {};
}

bool SystemFile::fails() const
{
    // CI is read again here, after system_file chose the message's ending, so it must not change
    // in between or the two disagree.
    return status == unlisted || (status == missing && ci_requires_everything());
}

SystemFile system_file(const std::string& path, std::span<const SystemFileRow> rows)
{
    const std::string package = system_file_package(path, rows);
    // An empty package means no row, so each row needs a non-empty one.
    if (package.empty())
        return {SystemFile::unlisted, path,
                path + " is read by a test but has no row in the table of system files (tools/test_deps.sh): failing"};
    // With an error_code, a failed lookup gives false instead of throwing and counts as missing,
    // as a directory does.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored)) return {SystemFile::there, path, {}};
    return {SystemFile::missing, path,
            "no " + path + " (Debian package " + package + "): " +
                (ci_requires_everything() ? "failing, CI=true" : "skipped")};
}

int system_file_status(const std::string& path)
{
    const SystemFile file = system_file(path);
    if (file.status == SystemFile::there) return 0;
    std::printf("%s\n", file.message.c_str());
    std::fflush(stdout);
    return file.fails() ? 1 : 77;
}
