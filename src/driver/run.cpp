#include "driver/run.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "driver/font_image_file.h"
#include "driver/options.h"
#include "sfnt/sfnt_font.h"
#include "x11/x11_strikes.h"

namespace {

// Whether a file the strikes would write is the very file the font is
// mapped from.
bool writes_over_font(const FontImage& font, const FontStrikes& strikes, const PrefixBuffer& prefix,
                      const CellSink& sink)
{
    for (const StrikeSource& source : strikes.strikes) {
        if (source.line.cell_height > cell_rows) continue;
        for (const CellFileKind kind : {CellFileKind::a, CellFileKind::j}) {
            char name[256];
            build_cell_file_name(name, kind, source.line.widthMax, source.line.cell_height, prefix);
            const std::string path = sink.folder.empty() ? std::string(name) : sink.folder + "/" + name;
            if (names_mapped_file(font, path.c_str())) return true;
        }
    }
    return false;
}

}  // namespace

void convert_font(FontImage font, const CellSink& sink, unsigned workers)
{
    if (is_x11_font(font)) {
        PrefixBuffer prefix;
        FontStrikes strikes;
        const auto read = [&] {
            reset_prefix(prefix);
            const char* kind = nullptr;
            const std::exception_ptr failure =
                capture_failure([&] { strikes = read_x11_strikes(font, prefix, kind); });
            return std::pair{kind, failure};
        };
        auto [kind, failure] = read();
        // The kind line comes first, a failure to read the font after it.
        if (kind) std::fputs(kind, stdout);
        if (failure) std::rethrow_exception(failure);
        // A PCF file is drawn from as it stands: read again from a copy of
        // its own where one of its files would write over it.
        if (font.mapped_file && !sink.memory && writes_over_font(font, strikes, prefix, sink)) {
            font = copied_font_image(font);
            if (const std::exception_ptr again = read().second) std::rethrow_exception(again);
        }
        convert_strikes(strikes, prefix, sink, workers);
        return;
    }
    convert_sfnt_fonts(font, [&](const FontStrikes& strikes, const PrefixBuffer& prefix) {
        // The font is read as it was when the run began, even by the strikes
        // after one whose file is the font's own. The strikes read the font
        // through this very object, so they read the copy.
        if (font.mapped_file && !sink.memory && writes_over_font(font, strikes, prefix, sink))
            font = copied_font_image(font);
        convert_strikes(strikes, prefix, sink, workers);
    });
}

namespace {

// The folder the files go into must be there: it is not made.
void check_output_dir(const std::string& dir)
{
    struct stat status;
    if (stat(dir.c_str(), &status) != 0)
        fail("cannot write into '%s': %s", dir.c_str(), std::strerror(errno));
    if (!S_ISDIR(status.st_mode)) fail("cannot write into '%s': %s", dir.c_str(), std::strerror(ENOTDIR));
}

}  // namespace

int run_tool(int argc, char** argv)
{
    const Options options = parse_options(argc, argv);
    switch (options.action) {
    case Options::Action::usage:
        std::fputs(usage_text, stderr);
        return 1;
    case Options::Action::help:
        std::fputs(help_text, stdout);
        return 0;
    case Options::Action::version:
        std::fputs(version_text, stdout);
        return 0;
    case Options::Action::convert:
        break;
    }
    try {
        if (!options.output_dir.empty()) check_output_dir(options.output_dir);
        convert_font(load_font_image(options.font.c_str()), CellSink{options.output_dir, nullptr, false});
    } catch (const Failure& failure) {
        report_failure(failure.message);
        return 1;
    } catch (const std::bad_alloc&) {
        report_failure("malloc");
        return 1;
    }
    return 0;
}
