// The converter as the page's worker and the node check call it: the font's
// bytes in, the lines on standard output and standard error as the command
// line prints them, events for the page's progress, and the cell files kept
// in memory until the next run.

#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "cell_layout.h"
#include "driver/ank_font.h"
#include "driver/options.h"
#include "driver/read_fonts.h"
#include "driver/run.h"
#include "outline/outline_font.h"

namespace {

std::vector<MemoryFile> files;
std::vector<int> width_max;  // of each file

FontImage image_of(const std::uint8_t* bytes, std::size_t size)
{
    return {{bytes, size}, nullptr, std::nullopt};
}

enum Event { strike_begins = 0, file_complete = 1 };

// -s and --hinting as the command line takes them, by its own parser, so
// that the page's sizes follow its rules; the page checks them first, and a
// fault here ends the run with the fault's words.
OutlineRequest outline_request_of(const char* sizes, const char* hinting)
{
    if (!sizes || !*sizes) return {};
    std::vector<std::string> words{"ttf2kelmu", "-s", sizes, "--hinting", hinting ? hinting : "font", "font"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    const Options options = parse_options(static_cast<int>(argv.size()), argv.data());
    if (options.action != Options::Action::convert) fail("%s", options.fault.c_str());
    OutlineRequest request{options.sizes, OutlineHinting::font};
    if (options.hinting == Options::Hinting::autohint) request.hinting = OutlineHinting::autohint;
    if (options.hinting == Options::Hinting::none) request.hinting = OutlineHinting::none;
    return request;
}

#ifdef __EMSCRIPTEN__
EM_JS(void, post_event, (int type, int a, int b), {
    if (Module.kelmuEvent) Module.kelmuEvent(type, a, b);
});
#else
void post_event(int, int, int) {}
#endif

}  // namespace

extern "C" {

// The strikes that will be written, for the page's "strike n of m"; -1 when
// the font cannot be listed, in which case the run itself says why.
int kelmu_count_strikes(const std::uint8_t* bytes, std::size_t size)
{
    try {
        return static_cast<int>(count_strikes_with_files(image_of(bytes, size)));
    } catch (...) {
        return -1;
    }
}

// The run as run_tool makes it, after the file is read: 0, or 1 once the
// error line is printed. The files written before a failure stay, as they
// stay on disk. Each strike's files beginning and each file complete is
// posted to the page as it happens. With ank_bytes, the A files take that
// font's A cells, as -a does; ank_name names it in its lines.
// outline_sizes and outline_hinting are the values of -s and --hinting as
// the command line spells them (null or empty sizes: not given).
int kelmu_convert_run(const std::uint8_t* bytes, std::size_t size, const std::uint8_t* ank_bytes,
                      std::size_t ank_size, const char* ank_name, const char* outline_sizes,
                      const char* outline_hinting)
{
    files.clear();
    files.shrink_to_fit();
    width_max.clear();
    int status = 0;
    const FontImage font = image_of(bytes, size);
    OutlineRequest outlines;
    int strikes = -1;
    int strike = 0;
    std::optional<AnkFont> ank;
    const FileEvent on_file = [&](const std::string&, int widthMax, bool complete) {
        if (!complete) {
            // Opened: the file is in the list. The A file opens each strike's two.
            width_max.push_back(widthMax);
            if (width_max.size() % 2 == 1) post_event(strike_begins, ++strike, strikes);
            return;
        }
        std::fflush(stdout);
        post_event(file_complete, static_cast<int>(files.size()) - 1, 0);
    };
    try {
        outlines = outline_request_of(outline_sizes, outline_hinting);
        // Asked to draw, a build that cannot says so before any font is read.
        if (!outlines.sizes.empty()) require_outline_drawing();
        if (ank_bytes) ank = read_ank_font(image_of(ank_bytes, ank_size), ank_name);
        // A pair writes only the strikes whose heights the -a font has.
        try {
            strikes = static_cast<int>(ank ? count_paired_strikes(font, *ank, outlines)
                                           : count_strikes_with_files(font, outlines));
        } catch (...) {
        }
        convert_font(font, CellSink{{}, &files, false}, 1, on_file, ank ? &*ank : nullptr, outlines);
    } catch (const Failure& failure) {
        report_failure(failure.message);
        status = 1;
    } catch (const std::bad_alloc&) {
        report_failure("malloc");
        status = 1;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}

int kelmu_convert(const std::uint8_t* bytes, std::size_t size)
{
    return kelmu_convert_run(bytes, size, nullptr, 0, nullptr, nullptr, nullptr);
}

int kelmu_file_count() { return static_cast<int>(files.size()); }
const char* kelmu_file_name(int i) { return files[static_cast<std::size_t>(i)].name.c_str(); }
const std::uint8_t* kelmu_file_bytes(int i) { return files[static_cast<std::size_t>(i)].bytes.data(); }
std::size_t kelmu_file_size(int i) { return files[static_cast<std::size_t>(i)].bytes.size(); }
// The header of the file's blank cells: the widthMax of the strike it is of,
// for a pair's A file that of the -a font's strike.
int kelmu_file_width_max(int i) { return width_max[static_cast<std::size_t>(i)]; }
// The cells of codes without a glyph, in the file's order: the page marks
// these, and not a glyph drawn empty at the same advance.
int kelmu_file_no_glyph_count(int i) { return static_cast<int>(files[static_cast<std::size_t>(i)].no_glyph_cells.size()); }
const std::uint16_t* kelmu_file_no_glyph_cells(int i) { return files[static_cast<std::size_t>(i)].no_glyph_cells.data(); }

// The cell layout, so that the page draws what the converter writes.
int kelmu_cell_size() { return cell_size; }
int kelmu_cell_columns() { return cell_columns; }
int kelmu_cell_rows() { return cell_rows; }
int kelmu_cell_header_bytes() { return cell_header_bytes; }
int kelmu_a_file_cells() { return a_file_cells; }
int kelmu_jis_grid_side() { return jis_grid_side; }

void kelmu_release_files()
{
    files.clear();
    files.shrink_to_fit();
    width_max.clear();
}

}  // extern "C"
