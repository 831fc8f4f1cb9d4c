#include "driver/run.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "driver/ank_font.h"
#include "driver/font_image_file.h"
#include "driver/options.h"
#include "driver/read_fonts.h"

namespace {

void put_line(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

const char* const outline_hint = " Its outlines can be drawn with -s, e.g. -s 12.";

}  // namespace

FontImage guarded(FontImage font, const CellSink& sink)
{
    // A font whose own file the run may write over is read from a copy, taken
    // before any of it is read: every strike then reads the font as it was
    // when the run began.
    if (font.mapped_file && !sink.memory && folder_may_hold_font(font, sink.folder)) return copied_font_image(font);
    return font;
}

void convert_font(FontImage font, const CellSink& sink, unsigned workers, const FileEvent& file_event,
                  const AnkFont* ank, const OutlineRequest& outlines, const std::string& name)
{
    font = guarded(std::move(font), sink);
    PrefixBuffer named;
    set_prefix_text(named, {reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
    std::size_t files = 0;
    // A newcomer whose font has outlines learns of -s where the run ends
    // without files.
    const bool may_hint = outlines.sizes.empty() && draws_outlines();
    bool has_outlines = false;
    bool paired_over = false;  // a strike that would have had files was passed over for its height
    FontOut out{put_line, [&](const FontStrikes& strikes, const PrefixBuffer& prefix) {
                    const WriteTarget target{name.empty() ? prefix : named, sink, put_line, file_event, workers};
                    if (!ank) {
                        files += convert_strikes(strikes, target);
                        return;
                    }
                    // The line names the strikes that get files, so all are measured first.
                    const FontStrikes all = measured(strikes);
                    if (const std::string line = ank_line(*ank, all); !line.empty()) put_line(line);
                    const FontStrikes paired = with_ank_cells(all, *ank);
                    for (const StrikeSource& source : paired.strikes)
                        if (!source.passed_over.empty()) paired_over = true;
                    files += convert_strikes(paired, target);
                }};
    if (may_hint) {
        out.outline_hint = outline_hint;
        out.has_outlines = [&] { has_outlines = true; };
    }
    read_fonts(font, out, outlines);
    // Every line before says why each strike or member was passed over; this
    // one says what that came to.
    if (files == 0 && paired_over)
        put_line(ank_nothing_written(*ank));
    else if (files == 0)
        put_line(std::string("  Nothing written: no strike of 15 rows or fewer") +
                 (has_outlines ? std::string(".") + outline_hint : ""));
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

OutlineRequest outline_request(const Options& options)
{
    OutlineRequest request{options.sizes, OutlineHinting::font};
    switch (options.hinting) {
    case Options::Hinting::font:
        break;
    case Options::Hinting::autohint:
        request.hinting = OutlineHinting::autohint;
        break;
    case Options::Hinting::none:
        request.hinting = OutlineHinting::none;
        break;
    }
    return request;
}

}  // namespace

int run_tool(int argc, char** argv)
{
    const Options options = parse_options(argc, argv);
    switch (options.action) {
    case Options::Action::usage:
        std::fputs(usage_lines(options).c_str(), stderr);
        return 1;
    case Options::Action::help:
        std::fputs(help_text().c_str(), stdout);
        return 0;
    case Options::Action::version:
        std::fputs(version_text, stdout);
        std::fputs((outline_engine_line() + "\n").c_str(), stdout);
        return 0;
    case Options::Action::convert:
        break;
    }
    try {
        if (!options.output_dir.empty()) check_output_dir(options.output_dir);
        const CellSink sink{options.output_dir, nullptr, false};
        const OutlineRequest outlines = outline_request(options);
        // Asked to draw, a build that cannot says so before any file is read.
        if (!outlines.sizes.empty()) require_outline_drawing();
        FontImage font = load_font_image(options.font.c_str());
        if (options.ank_font.empty()) {
            convert_font(std::move(font), sink, available_workers(), {}, nullptr, outlines, options.name);
        } else {
            // Read and composed first: damage in it fails the run before any file.
            const AnkFont ank =
                read_ank_font(guarded(load_font_image(options.ank_font.c_str()), sink), options.ank_font);
            convert_font(std::move(font), sink, available_workers(), {}, &ank, outlines, options.name);
        }
    } catch (const Failure& failure) {
        report_failure(failure.message);
        return 1;
    } catch (const std::bad_alloc&) {
        report_failure("malloc");
        return 1;
    }
    return 0;
}
