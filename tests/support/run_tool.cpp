/*
 * Runs a program as a child process for the tests and hands back its exit status and what it
 * wrote, and supplies the directory and file helpers around such runs. run_ttf2kelmu picks the
 * binary and an optional runner from the environment, passes the command to run_program,
 * normalises line ends when a runner is used, then has record_run copy the directory. run_program
 * forks, redirects the three standard streams in the child, and in the parent collects output and
 * status. Tests typically pass a ScratchDir path as cwd.
 */
#include "support/run_tool.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

fs::path make_temp_dir()
{
    // mkdtemp replaces the X's in place, so the pattern must be a writable string; afterwards it
    // holds the real name.
    std::string pattern = (fs::temp_directory_path() / "kelmu-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::string read_text(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string, with no error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string without_cr_before_lf(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF goes: "a\r\r\nb\r" becomes "a\r\nb\r".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// With KELMU_RECORD_DIR set, every run's directory (input and output files)
// is copied there, one folder per run in test order, so that the files of two
// builds of the tool can be compared after the suite.
void record_run(const fs::path& cwd)
{
    const char* record = std::getenv("KELMU_RECORD_DIR");
    if (!record || !*record) return;
    static int counter = 0;
    // Null when no test is running; the folder is then named "run".
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "run";
    // Parameterised tests have slashes in their names, which would otherwise make nested folders.
    for (char& c : name)
        if (c == '/') c = '_';
    char number[16];
    // Zero padding makes sorting by name follow run order: 00009- comes before 00010-.
    std::snprintf(number, sizeof number, "%05d-", counter++);
    const fs::path target = fs::path(record) / (number + name);
    fs::create_directories(target);
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(cwd, ignored))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), target / entry.path().filename(), ignored);
}

}  // namespace

ScratchDir::ScratchDir() : path_(make_temp_dir()) {}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    // A test may have taken permissions off the directory; without them remove_all could not list
    // or delete its entries. The error_code overloads keep failures from throwing out of the
    // destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

ToolRun run_program(const std::vector<std::string>& args, const fs::path& cwd, Streams streams)
{
    std::vector<std::string> argv_strings = args;
    std::vector<char*> argv;
    // These pointers refer into argv_strings, which must stay alive and unchanged until execvp.
    for (std::string& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    // Captured outside cwd so that the program's directory holds only its own files.
    const fs::path capture = make_temp_dir();
    const std::string out_path = (capture / "stdout").string();
    const std::string err_path = (capture / "stderr").string();

    int pipe_ends[2] = {-1, -1};
    if (streams == Streams::merged && pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const bool merged = streams == Streams::merged;
        const int out = merged ? pipe_ends[1] : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = merged ? pipe_ends[1] : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        // _exit, unlike exit, skips the atexit handlers and stdio buffers copied from the test
        // process, whose pending output would otherwise appear twice.
        if (out < 0 || err < 0 || in < 0 || chdir(cwd.c_str()) != 0) _exit(127);
        if (merged) close(pipe_ends[0]);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The pipe is drained before waiting, so that a full pipe cannot stall the program.
    std::string through_pipe;
    if (streams == Streams::merged) {
        // While the parent holds a write end, read never reports end of file and the loop below
        // would hang.
        close(pipe_ends[1]);
        char buffer[4096];
        for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            through_pipe.append(buffer, static_cast<std::size_t>(n));
        }
        close(pipe_ends[0]);
    }
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);

    ToolRun run{};
    // Death by signal maps to 128 plus its number, as in a shell: SIGABRT (6) gives 134.
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    run.out = streams == Streams::merged ? through_pipe : read_text(out_path);
    run.err = streams == Streams::merged ? std::string() : read_text(err_path);
    std::error_code ignored;
    fs::remove_all(capture, ignored);
    return run;
}

ToolRun run_ttf2kelmu(const std::vector<std::string>& args, const fs::path& cwd, Streams streams)
{
    const char* exe_override = std::getenv("TTF2KELMU_EXE");
    const char* runner = std::getenv("TTF2KELMU_RUNNER");
    // An empty variable counts as unset; the unquoted TTF2KELMU_EXE is a macro fixed at compile
    // time.
    const std::string exe = exe_override && *exe_override ? exe_override : TTF2KELMU_EXE;

    std::vector<std::string> argv;
    // The runner is a single argument, so it cannot carry options of its own.
    if (runner && *runner) argv.push_back(runner);
    argv.push_back(exe);
    argv.insert(argv.end(), args.begin(), args.end());
    ToolRun run = run_program(argv, cwd, streams);
    if (runner && *runner) {
        run.out = without_cr_before_lf(run.out);
        run.err = without_cr_before_lf(run.err);
    }
    record_run(cwd);
    return run;
}

std::vector<std::string> list_files(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so sorting keeps comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> read_file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

fs::path source_dir()
{
    return KELMU_SOURCE_DIR;
}
