// The converter timed as a user runs it: one fresh process per font, in a
// fresh empty folder, against a floor program that reads (or inflates) the
// same font and writes the same files as zeros, also as a process of its own.
//   process_bench [--runs N] [--max-seconds S] [--tool PATH [--tool-name NAME]]...
//                 [--only TEXT] [--write-inputs DIR]
// Runs alternate: tool, floor, the next tool, floor, ... and each round goes
// over every input, so that a shared machine's slow spells fall on all of
// them alike. Each figure is the median of one input's runs; the peak is the
// largest resident size any of them reached (wait4's ru_maxrss). The figures
// are reported, never judged.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_fonts.h"
#include "support/system_file.h"

namespace fs = std::filesystem;

namespace {

// What one process run came to.
struct RunResult {
    int status = -1;            // as wait4 gives it
    std::int64_t wall_ns = 0;   // from just before fork to the end of wait4
    std::int64_t cpu_ns = 0;    // the child's user and system time
    long peak_kib = 0;          // ru_maxrss
};

// A process that forks and execs on request, forked before this one builds
// its fonts: a child's ru_maxrss counts the pages of the process it was
// forked from, and the launcher's are few.
struct Launcher {
    pid_t pid = -1;
    int to = -1;    // requests
    int from = -1;  // results
};

bool write_all(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool read_all(int fd, void* data, std::size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::int64_t ns_of(const timeval& t) { return std::int64_t(t.tv_sec) * 1000000000 + std::int64_t(t.tv_usec) * 1000; }

std::int64_t now_ns()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A request is its fields, each ending in a zero byte: the folder to run in,
// the file for standard output and the one for standard error (empty: none),
// then the program and its arguments.
RunResult run_request(const std::vector<std::string>& fields)
{
    std::vector<char*> argv;
    for (std::size_t i = 3; i < fields.size(); ++i) argv.push_back(const_cast<char*>(fields[i].c_str()));
    argv.push_back(nullptr);
    RunResult result;
    const std::int64_t started = now_ns();
    const pid_t pid = fork();
    if (pid == 0) {
        const auto redirect = [](int fd, const std::string& path) {
            const int file = open(path.empty() ? "/dev/null" : path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (file < 0 || dup2(file, fd) < 0) _exit(126);
            close(file);
        };
        if (chdir(fields[0].c_str()) != 0) _exit(126);
        redirect(1, fields[1]);
        redirect(2, fields[2]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return result;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return result;
    result.wall_ns = now_ns() - started;
    result.status = status;
    result.cpu_ns = ns_of(usage.ru_utime) + ns_of(usage.ru_stime);
    result.peak_kib = usage.ru_maxrss;
    return result;
}

[[noreturn]] void serve(int requests, int results)
{
    for (;;) {
        std::uint32_t size = 0;
        if (!read_all(requests, &size, sizeof size)) _exit(0);
        std::string blob(size, '\0');
        if (!read_all(requests, blob.data(), size)) _exit(0);
        std::vector<std::string> fields;
        for (std::size_t at = 0; at < blob.size();) {
            const std::size_t end = blob.find('\0', at);
            fields.push_back(blob.substr(at, end - at));
            at = end + 1;
        }
        const RunResult result = fields.size() >= 4 ? run_request(fields) : RunResult{};
        if (!write_all(results, &result, sizeof result)) _exit(0);
    }
}

Launcher start_launcher()
{
    int requests[2], results[2];
    if (pipe(requests) != 0 || pipe(results) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(requests[1]);
        close(results[0]);
        serve(requests[0], results[1]);
    }
    close(requests[0]);
    close(results[1]);
    return {pid, requests[1], results[0]};
}

RunResult launch(const Launcher& launcher, const fs::path& dir, const std::vector<std::string>& argv,
                 const std::string& out = {}, const std::string& err = {})
{
    std::string blob = dir.string() + '\0' + out + '\0' + err + '\0';
    for (const std::string& arg : argv) blob += arg + '\0';
    const auto size = static_cast<std::uint32_t>(blob.size());
    RunResult result;
    if (!write_all(launcher.to, &size, sizeof size) || !write_all(launcher.to, blob.data(), blob.size()) ||
        !read_all(launcher.from, &result, sizeof result))
        return {};
    return result;
}

bool succeeded(const RunResult& r) { return r.status >= 0 && WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0; }

struct Input {
    std::string name;
    std::string about;
    fs::path path;
    std::uintmax_t font_bytes = 0;  // inflated, for a gzip-compressed file
    // Outlines drawn: the tool's options before the font (-s SIZES and
    // --hinting), and then the floor is outline_floor's.
    std::vector<std::string> options = {};
    std::string sizes = {};
    std::string hinting = {};
};

// A program's arguments for an input: its options, then the font.
std::vector<std::string> tool_args(const std::string& program, const Input& input)
{
    std::vector<std::string> args{program};
    args.insert(args.end(), input.options.begin(), input.options.end());
    args.push_back(input.path.string());
    return args;
}

struct Program {
    std::string name;
    std::string path;
};

// A file a run wrote, in the order its "Writing" lines name them.
struct Written {
    std::string name;
    std::uintmax_t size;
};

// The files named in the "Writing" lines of a run's standard output.
std::vector<Written> written_files(const fs::path& dir, const fs::path& out)
{
    std::vector<Written> files;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Writing ", 0) != 0) continue;
        const std::string name = line.substr(8);
        std::error_code error;
        const auto size = fs::file_size(dir / name, error);
        files.push_back({name, error ? 0 : size});
    }
    return files;
}

std::string first_line(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

double median_ms(std::vector<std::int64_t> ns)
{
    if (ns.empty()) return 0;
    std::sort(ns.begin(), ns.end());
    const std::size_t n = ns.size();
    const double mid = n % 2 ? double(ns[n / 2]) : (double(ns[n / 2 - 1]) + double(ns[n / 2])) / 2;
    return mid / 1e6;
}

// The runs of one program on one input.
struct Timings {
    std::vector<std::int64_t> wall, cpu;
    long peak_kib = 0;
    int failed = 0;
};

void add(Timings& t, const RunResult& r)
{
    if (!succeeded(r)) {
        ++t.failed;
        return;
    }
    t.wall.push_back(r.wall_ns);
    t.cpu.push_back(r.cpu_ns);
    t.peak_kib = std::max(t.peak_kib, r.peak_kib);
}

bool write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

// The size of what a gzip file holds, as its trailer says.
std::uintmax_t inflated_size(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    unsigned char trailer[4] = {};
    in.seekg(-4, std::ios::end);
    in.read(reinterpret_cast<char*>(trailer), 4);
    return trailer[0] | trailer[1] << 8 | trailer[2] << 16 | std::uintmax_t(trailer[3]) << 24;
}

bool gunzip_file(const fs::path& from, const fs::path& to)
{
    gzFile in = gzopen(from.c_str(), "rb");
    if (!in) return false;
    std::vector<std::uint8_t> bytes;
    char buffer[1 << 16];
    int n;
    while ((n = gzread(in, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    const bool whole = n == 0;
    gzclose(in);
    return whole && write_bytes(to, bytes);
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The benchmark's inputs, written into dir; a Debian font that is not
// installed is named in missing and left out.
std::vector<Input> make_inputs(const fs::path& dir, std::vector<std::string>& missing)
{
    std::vector<Input> inputs;
    const auto truetype = [&](const BenchFont& font, const std::string& about) {
        const fs::path path = dir / (std::string(font.name) + ".ttf");
        if (write_bytes(path, font.bytes)) inputs.push_back({font.name, about, path});
    };
    truetype(tall_font(), "6 strikes of 10 to 15 rows, one whose line is 18 rows but whose glyphs fit, "
                          "2 whose glyphs need 16 and 24 rows (passed over)");
    truetype(many_font(), "40 strikes of 10 to 15 rows");
    truetype(segments_font(), "the tall font's strikes, one cmap segment per code");

    const fs::path misc = "/usr/share/fonts/X11/misc";
    const fs::path f14 = misc / "f14.pcf.gz";
    const SystemFile f14_file = system_file(f14.string());
    if (f14_file.status == SystemFile::there) {
        std::error_code ignored;
        fs::copy_file(f14, dir / "f14.pcf.gz", fs::copy_options::overwrite_existing, ignored);
        inputs.push_back({"f14.pcf.gz", "efont's f14 as Debian ships it", dir / "f14.pcf.gz"});
        if (gunzip_file(f14, dir / "f14.pcf"))
            inputs.push_back({"f14.pcf", "the same, inflated", dir / "f14.pcf"});
        const std::string bdf =
            "pcf2bdf -o " + quoted(dir / "f14.bdf") + " " + quoted(f14) + " >/dev/null 2>&1";
        if (std::system(bdf.c_str()) == 0 && fs::exists(dir / "f14.bdf"))
            inputs.push_back({"f14.bdf", "the BDF pcf2bdf makes of it", dir / "f14.bdf"});
        else
            missing.push_back("f14.bdf: pcf2bdf not found or failed (install pcf2bdf)");
    } else {
        missing.push_back("f14.pcf.gz, f14.pcf, f14.bdf: " + f14_file.message);
    }
    const fs::path ja = misc / "12x13ja.pcf.gz";
    const SystemFile ja_file = system_file(ja.string());
    if (ja_file.status == SystemFile::there) {
        std::error_code ignored;
        fs::copy_file(ja, dir / "12x13ja.pcf.gz", fs::copy_options::overwrite_existing, ignored);
        inputs.push_back({"12x13ja.pcf.gz", "xfonts-base's Japanese 12x13", dir / "12x13ja.pcf.gz"});
    } else {
        missing.push_back("12x13ja.pcf.gz: " + ja_file.message);
    }
    // Outline fonts, drawn at the sizes given.
    const auto outline = [&](const fs::path& font, const std::string& name, const std::string& sizes,
                             const std::string& about) {
        if (std::string(KELMU_OUTLINE_FLOOR_EXE).empty()) {
            missing.push_back(name + ": this build draws no outlines");
            return;
        }
        const SystemFile file = system_file(font.string());
        if (file.status != SystemFile::there) {
            missing.push_back(name + ": " + file.message);
            return;
        }
        std::error_code ignored;
        fs::copy_file(font, dir / font.filename(), fs::copy_options::overwrite_existing, ignored);
        inputs.push_back({name, about, dir / font.filename(), 0, {"-s", sizes, "--hinting", "font"}, sizes, "font"});
    };
    const fs::path ipag = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    outline(ipag, "ipag.ttf -s 12", "12", "fonts-ipafont-gothic's IPAGothic, drawn at 12 pixels");
    outline(ipag, "ipag.ttf -s 10,12,14", "10,12,14", "the same at 10, 12 and 14 pixels");
    outline("/usr/share/fonts/opentype/mplus/Mplus1-Regular.otf", "Mplus1-Regular.otf -s 12", "12",
            "fonts-mplus' CFF M PLUS 1 Regular, drawn at 12 pixels");
    for (Input& input : inputs)
        input.font_bytes = input.path.extension() == ".gz" ? inflated_size(input.path) : fs::file_size(input.path);
    return inputs;
}

struct Options {
    int runs = 21;
    double max_seconds = 180;
    std::vector<Program> tools;
    std::string only;
    std::string write_inputs;
};

[[noreturn]] void usage()
{
    std::fputs("usage: process_bench [--runs N] [--max-seconds S] [--tool PATH [--tool-name NAME]]... "
               "[--only TEXT] [--write-inputs DIR]\n",
               stderr);
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options o;
    o.tools.push_back({"this build", TTF2KELMU_EXE});
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        if (arg == "--runs")
            o.runs = std::max(1, std::atoi(value().c_str()));
        else if (arg == "--max-seconds")
            o.max_seconds = std::atof(value().c_str());
        else if (arg == "--tool")
            o.tools.push_back({value(), ""}), o.tools.back().path = o.tools.back().name;
        else if (arg == "--tool-name" && o.tools.size() > 1)
            o.tools.back().name = value();
        else if (arg == "--only")
            o.only = value();
        else if (arg == "--write-inputs")
            o.write_inputs = value();
        else
            usage();
    }
    return o;
}

std::string fixed(double v, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    const Launcher launcher = start_launcher();
    if (launcher.pid < 0) {
        std::perror("process_bench: cannot start the launcher");
        return 1;
    }

    const fs::path scratch = fs::temp_directory_path() / ("kelmu-process-bench-" + std::to_string(getpid()));
    const fs::path input_dir = options.write_inputs.empty() ? scratch / "inputs" : fs::path(options.write_inputs);
    fs::create_directories(scratch);
    fs::create_directories(input_dir);
    std::vector<std::string> missing;
    std::vector<Input> inputs = make_inputs(input_dir, missing);
    if (!options.write_inputs.empty()) {
        for (const Input& input : inputs) std::printf("%s\n", input.path.c_str());
        close(launcher.to);
        waitpid(launcher.pid, nullptr, 0);
        fs::remove_all(scratch);
        return 0;
    }
    if (!options.only.empty())
        std::erase_if(inputs, [&](const Input& in) { return in.name.find(options.only) == std::string::npos; });

    const Program floor{"floor", KELMU_FLOOR_EXE};
    // A process that does nothing: what every peak below includes.
    const RunResult nothing = launch(launcher, scratch, {"/bin/true"});

    struct Row {
        const Input* input;
        std::uintmax_t bytes;
        int rounds = 0;
        std::size_t files = 0;
        std::vector<Timings> tools;
        Timings floor;
        std::string note;
        std::vector<char> runs_it;  // per tool: it reads this input as the first tool does
    };
    std::vector<Row> rows;
    const auto bench_start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - bench_start).count();
    };
    long run_number = 0;
    const auto fresh_dir = [&] {
        const fs::path dir = scratch / ("run" + std::to_string(run_number++));
        fs::create_directory(dir);
        return dir;
    };

    // One untimed run of each tool per input: its "Writing" lines give the
    // floor its files, and the font and the programs are in the system's
    // cache after.
    std::vector<std::vector<std::string>> floor_args;
    std::vector<char> usable;
    for (const Input& input : inputs) {
        Row row{&input, fs::file_size(input.path), 0, 0, std::vector<Timings>(options.tools.size()), {}, {},
                std::vector<char>(options.tools.size(), 1)};
        std::vector<Written> files;
        bool ok = true;
        for (std::size_t t = 0; t < options.tools.size(); ++t) {
            const fs::path dir = fresh_dir();
            const RunResult r = launch(launcher, dir, tool_args(options.tools[t].path, input),
                                       (scratch / "out").string(), (scratch / "err").string());
            const auto these = written_files(dir, scratch / "out");
            fs::remove_all(dir);
            if (!succeeded(r)) {
                row.note += options.tools[t].name + " fails: " + first_line(scratch / "err") + "; ";
                // Another build that cannot read it sits the row out.
                if (t == 0) ok = false;
                row.runs_it[t] = 0;
            } else if (t == 0) {
                files = these;
            } else if (these.size() != files.size() ||
                       !std::equal(these.begin(), these.end(), files.begin(), [](const Written& a, const Written& b) {
                           return a.name == b.name && a.size == b.size;
                       })) {
                row.note += options.tools[t].name + " writes other files; ";
            }
        }
        row.files = files.size();
        std::vector<std::string> args{floor.path, input.path.string()};
        if (!input.sizes.empty()) args = {KELMU_OUTLINE_FLOOR_EXE, input.path.string(), input.hinting, input.sizes};
        for (const Written& w : files) {
            args.push_back(w.name);
            args.push_back(std::to_string(w.size));
        }
        if (ok) {
            const fs::path dir = fresh_dir();
            if (!succeeded(launch(launcher, dir, args))) row.note += "floor fails; ", ok = false;
            fs::remove_all(dir);
        }
        floor_args.push_back(std::move(args));
        usable.push_back(ok);
        rows.push_back(std::move(row));
    }
    // Rounds go over every input in turn, so that a slow spell of the machine
    // falls on all of them alike and the inputs can be set against each other.
    // Each round starts at the next input and the next tool: a run pays for
    // what the run before it left the system to do (a large font's files
    // being freed), so no program may always follow the same one.
    int rounds = 0;
    while (rounds < options.runs && (rounds < 3 || elapsed() < options.max_seconds)) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const std::size_t k = (i + static_cast<std::size_t>(rounds)) % inputs.size();
            if (!usable[k]) continue;
            Row& row = rows[k];
            for (std::size_t j = 0; j < options.tools.size(); ++j) {
                const std::size_t t = (j + static_cast<std::size_t>(rounds)) % options.tools.size();
                if (!row.runs_it[t]) continue;
                fs::path dir = fresh_dir();
                add(row.tools[t], launch(launcher, dir, tool_args(options.tools[t].path, inputs[k])));
                fs::remove_all(dir);
                dir = fresh_dir();
                add(row.floor, launch(launcher, dir, floor_args[k]));
                fs::remove_all(dir);
            }
            ++row.rounds;
        }
        ++rounds;
    }
    std::fprintf(stderr, "%d rounds in %.1f s\n", rounds, elapsed());
    close(launcher.to);
    waitpid(launcher.pid, nullptr, 0);

    // The table, in Markdown.
    std::string head = "| input | bytes | files | runs |";
    std::string rule = "|---|---:|---:|---:|";
    for (const Program& tool : options.tools) {
        head += " " + tool.name + " ms | ÷ floor |";
        rule += "---:|---:|";
    }
    head += " floor ms | peak KiB:";
    for (const Program& tool : options.tools) head += " " + tool.name + ",";
    head += " floor | font + 8 MiB (inflated) |";
    rule += "---:|---:|---:|";
    std::printf("%s\n%s\n", head.c_str(), rule.c_str());
    for (const Row& row : rows) {
        std::string line = "| " + row.input->name + " | " + std::to_string(row.bytes) + " | " +
                           std::to_string(row.files) + " | " + std::to_string(row.rounds) + " |";
        const double floor_ms = median_ms(row.floor.wall);
        std::string peaks;
        for (const Timings& t : row.tools) {
            const double ms = median_ms(t.wall);
            line += " " + (ms > 0 ? fixed(ms, 2) : "-") + " | " + (floor_ms > 0 && ms > 0 ? fixed(ms / floor_ms, 2) : "-") +
                    " |";
            peaks += std::to_string(t.peak_kib) + " / ";
        }
        line += " " + fixed(floor_ms, 2) + " | " + peaks + std::to_string(row.floor.peak_kib) + " | " +
                std::to_string(row.input->font_bytes / 1024 + 8 * 1024) + " |";
        std::printf("%s\n", line.c_str());
    }
    std::printf("\n");
    for (const Row& row : rows) {
        std::string cpu;
        for (std::size_t t = 0; t < row.tools.size(); ++t)
            cpu += options.tools[t].name + " " + fixed(median_ms(row.tools[t].cpu), 2) + " ms, ";
        std::printf("%s: CPU (user + system) %sfloor %s ms", row.input->name.c_str(), cpu.c_str(),
                    fixed(median_ms(row.floor.cpu), 2).c_str());
        int failed = row.floor.failed;
        for (const Timings& t : row.tools) failed += t.failed;
        if (failed) std::printf("; %d runs failed", failed);
        if (!row.note.empty()) std::printf("; %s", row.note.c_str());
        std::printf("\n");
    }
    // The cmap's layout should cost nothing: it is read once per font.
    const auto find_row = [&](const std::string& name) -> const Row* {
        for (const Row& row : rows)
            if (row.input->name == name) return &row;
        return nullptr;
    };
    const Row* tall = find_row("tall");
    const Row* segments = find_row("segments");
    if (tall && segments)
        for (std::size_t t = 0; t < options.tools.size(); ++t) {
            const double a = median_ms(tall->tools[t].wall), b = median_ms(segments->tools[t].wall);
            if (a > 0 && b > 0) std::printf("segments ÷ tall, %s: %.2f\n", options.tools[t].name.c_str(), b / a);
        }
    for (const Input& input : inputs) std::printf("%s: %s\n", input.name.c_str(), input.about.c_str());
    for (const std::string& m : missing) std::printf("left out: %s\n", m.c_str());
    std::printf("a process that does nothing (/bin/true) peaks at %ld KiB here; %.0f s in all\n", nothing.peak_kib,
                elapsed());
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return 0;
}
