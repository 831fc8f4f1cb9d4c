/*
 * Draws each planned input as a PNG and ends with status 0, or 1 once an exception is caught here.
 * The whole plan is made before the first output is created, so a fault thrown while planning ends
 * the run with no drawing begun.
 */
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "options.h"
#include "outputs.h"
#include "png_out.h"
#include "preview_error.h"
#include "sheet.h"

namespace {

int report(const char* message)
{
    // Buffered progress lines go out first, so the error follows them where both streams share a
    // terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "  Error: %s\n", message);
    return 1;
}

void run(const Options& options)
{
    for (const Drawing& drawing : plan_drawings(options.inputs, options.output)) {
        const Sheet sheet = layout_sheet(drawing.file, options.scale);
        PngFile out = create_png(drawing.output);
        std::printf("Writing %s\n", drawing.output.c_str());
        // Shows the name before the write, which may end in an exception.
        std::fflush(stdout);
        write_png(sheet, std::move(out));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::fputs(usage_text().c_str(), stdout);
            return 0;
        }
        if (options.version) {
            std::puts("kelmu2png " KELMU_VERSION);
            return 0;
        }
        run(options);
        return 0;
    } catch (const UsageError& error) {
        std::fputs(misuse_text(error.what()).c_str(), stderr);
        return 1;
    } catch (const std::exception& error) {
        return report(error.what());
    }
}
