#include "tool_runner.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

std::string drain(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    return text;
}

}  // namespace

ToolRun run_kelmu2png(const std::filesystem::path& dir, const std::vector<std::string>& args,
                      long file_size_limit)
{
    std::vector<std::string> words{KELMU2PNG_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {-2, {}, "pipe failed"};
    const pid_t child = fork();
    if (child == 0) {
        // Pipes, not files, carry the output: the size limit must not apply to it.
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        if (chdir(dir.c_str()) != 0) _exit(125);
        if (file_size_limit != no_size_limit) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(file_size_limit),
                               static_cast<rlim_t>(file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(argv[0], argv.data());
        _exit(126);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    // The tool's output is far below a pipe's capacity, so draining one pipe
    // after the other cannot stall it.
    ToolRun run{-1, drain(out_pipe[0]), drain(err_pipe[0])};
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}
