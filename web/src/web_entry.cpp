// The converter as the page's worker and the node check call it: the font's
// bytes in, the lines on standard output and standard error as the command
// line prints them, and the cell files kept in memory until the next run.

#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "driver/run.h"
#include "sfnt/sfnt_font.h"
#include "x11/x11_strikes.h"

namespace {

std::vector<MemoryFile> files;

FontImage image_of(const std::uint8_t* bytes, std::size_t size)
{
    return {{bytes, size}, nullptr, std::nullopt};
}

}  // namespace

extern "C" {

// The strikes that will be written, for the page's "strike n of m"; -1 when
// the font cannot be listed, in which case the run itself says why. It
// prints the kind lines too: the caller keeps them from the user.
int kelmu_count_strikes(const std::uint8_t* bytes, std::size_t size)
{
    int count = 0;
    const FontImage font = image_of(bytes, size);
    try {
        if (is_x11_font(font)) return 1;
        convert_sfnt_fonts(font, [&](const FontStrikes& strikes, const PrefixBuffer&) {
            for (const StrikeSource& source : strikes.strikes)
                if (source.line.cell_height <= cell_rows) ++count;
        });
    } catch (...) {
        std::fflush(stdout);
        return -1;
    }
    std::fflush(stdout);
    return count;
}

// The run as run_tool makes it, after the file is read: 0, or 1 once the
// error line is printed. The files written before a failure stay, as they
// stay on disk.
int kelmu_convert(const std::uint8_t* bytes, std::size_t size)
{
    files.clear();
    files.shrink_to_fit();
    int status = 0;
    try {
        convert_font(image_of(bytes, size), CellSink{{}, &files, false}, 1);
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

int kelmu_file_count() { return static_cast<int>(files.size()); }
const char* kelmu_file_name(int i) { return files[static_cast<std::size_t>(i)].name.c_str(); }
const std::uint8_t* kelmu_file_bytes(int i) { return files[static_cast<std::size_t>(i)].bytes.data(); }
std::size_t kelmu_file_size(int i) { return files[static_cast<std::size_t>(i)].bytes.size(); }

void kelmu_release_files()
{
    files.clear();
    files.shrink_to_fit();
}

}  // extern "C"
