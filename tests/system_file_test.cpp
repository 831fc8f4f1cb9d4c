// The table of system files the tests read: a listed file is used, a listed
// file that is missing skips (fails with CI=true), and a path without a row
// fails on every machine, there or not.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>

#include "support/run_tool.h"
#include "support/system_file.h"

namespace {

// Sets CI for one test and puts back what was there.
class CiSetting {
public:
    explicit CiSetting(const char* value)
    {
        if (const char* old = std::getenv("CI")) old_ = old;
        if (value) setenv("CI", value, 1);
        else unsetenv("CI");
    }
    ~CiSetting()
    {
        if (old_) setenv("CI", old_->c_str(), 1);
        else unsetenv("CI");
    }

private:
    std::optional<std::string> old_;
};

// /bin/sh is on every machine the tests run on; /nonexistent on none.
constexpr SystemFileRow rows[] = {{"/bin/sh", "dash"}, {"/nonexistent/font.pcf.gz", "xfonts-none"}};

TEST(SystemFile, EachPathByItsRowAndTheFile)
{
    struct Case {
        const char* path;
        const char* ci;
        SystemFile::Status status;
        bool fails;
        std::string message;
    };
    const std::string unlisted_sh = "/usr/bin/env is read by a test but has no row in the table of system files "
                                    "(tools/test_deps.sh): failing";
    const std::string unlisted_missing = "/nonexistent/other.ttf is read by a test but has no row in the table of "
                                         "system files (tools/test_deps.sh): failing";
    const Case cases[] = {
        {"/bin/sh", nullptr, SystemFile::there, false, ""},
        {"/bin/sh", "true", SystemFile::there, false, ""},
        {"/nonexistent/font.pcf.gz", nullptr, SystemFile::missing, false,
         "no /nonexistent/font.pcf.gz (Debian package xfonts-none): skipped"},
        {"/nonexistent/font.pcf.gz", "true", SystemFile::missing, true,
         "no /nonexistent/font.pcf.gz (Debian package xfonts-none): failing, CI=true"},
        {"/nonexistent/font.pcf.gz", "false", SystemFile::missing, false,
         "no /nonexistent/font.pcf.gz (Debian package xfonts-none): skipped"},
        // Without a row: failing whether the file is there or not, CI or not.
        {"/usr/bin/env", nullptr, SystemFile::unlisted, true, unlisted_sh},
        {"/usr/bin/env", "true", SystemFile::unlisted, true, unlisted_sh},
        {"/nonexistent/other.ttf", nullptr, SystemFile::unlisted, true, unlisted_missing},
        // A row's path is matched whole.
        {"/bin/sh/", nullptr, SystemFile::unlisted, true,
         "/bin/sh/ is read by a test but has no row in the table of system files (tools/test_deps.sh): failing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " CI=" + (c.ci ? c.ci : "(unset)"));
        const CiSetting ci(c.ci);
        const SystemFile file = system_file(c.path, rows);
        EXPECT_EQ(file.status, c.status);
        EXPECT_EQ(file.fails(), c.fails);
        EXPECT_EQ(file.message, c.message);
        EXPECT_EQ(file.path, c.path);
    }
}

void require_unlisted_file()
{
    // There on every machine, and in no row of the table.
    KELMU_REQUIRE_SYSTEM_FILE("/bin/sh");
}

TEST(SystemFile, ATestAskingForAnUnlistedPathFails)
{
    for (const char* ci : {static_cast<const char*>(nullptr), "true"}) {
        const CiSetting setting(ci);
        ASSERT_EQ(system_file_package("/bin/sh"), "");
        EXPECT_FATAL_FAILURE(require_unlisted_file(),
                             "/bin/sh is read by a test but has no row in the table of system files "
                             "(tools/test_deps.sh): failing");
    }
}

// The table the C++ tests were built with is the one the shell reads, row
// for row, and each row names an absolute path once.
TEST(SystemFile, TheBuiltTableIsTheScriptsTable)
{
    ScratchDir dir;
    const std::string script = (source_dir() / "tools" / "test_deps.sh").string();
    const ToolRun shell = run_program({"sh", "-c", ". \"$0\" && printf '%s\\n' \"$system_files\"", script}, dir.path());
    ASSERT_EQ(shell.status, 0) << shell.err;
    std::istringstream lines(shell.out);
    std::string line;
    std::vector<std::pair<std::string, std::string>> from_shell, built;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string path, package;
        if (words >> path >> package) from_shell.emplace_back(path, package);
    }
    std::set<std::string> paths;
    for (const SystemFileRow& row : system_file_table()) {
        built.emplace_back(row.path, row.package);
        EXPECT_EQ(row.path[0], '/') << row.path;
        EXPECT_TRUE(paths.insert(row.path).second) << row.path << " has two rows";
    }
    EXPECT_EQ(built, from_shell);
    EXPECT_GE(built.size(), 20u);
}

// The shell's lookup: the same three answers.
TEST(SystemFile, TheShellsCheck)
{
    ScratchDir dir;
    const std::string script = (source_dir() / "tools" / "test_deps.sh").string();
    const auto check = [&](const std::string& path) {
        return run_program({"sh", "-c",
                            ". \"$0\" && system_files='/bin/sh dash\n/nonexistent/font.pcf.gz xfonts-none' && "
                            "if system_file_check \"$1\"; then echo there; else echo \"$system_file_missing\"; fi",
                            script, path},
                           dir.path());
    };
    const ToolRun there = check("/bin/sh");
    EXPECT_EQ(there.status, 0);
    EXPECT_EQ(there.out, "there\n");
    const ToolRun missing = check("/nonexistent/font.pcf.gz");
    EXPECT_EQ(missing.status, 0);
    EXPECT_EQ(missing.out, "no /nonexistent/font.pcf.gz (Debian package xfonts-none)\n");
    for (const char* unlisted : {"/usr/bin/env", "/nonexistent/other.ttf", "/bin"}) {
        const ToolRun run = check(unlisted);
        EXPECT_EQ(run.status, 1) << unlisted;
        EXPECT_EQ(run.out, "") << unlisted;
        EXPECT_EQ(run.err, std::string(unlisted) + " is read by a test but has no row in the table of system files "
                                                   "(tools/test_deps.sh): failing\n");
    }
}

}  // namespace
