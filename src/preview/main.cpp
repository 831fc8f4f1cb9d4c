#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kelmu_file.h"
#include "options.h"
#include "png_out.h"
#include "preview_error.h"
#include "sheet.h"

namespace {

int report(const char* message)
{
    std::fprintf(stderr, "  Error: %s\n", message);
    return 1;
}

void run(const Options& options)
{
    const KelmuFile file = read_kelmu_file(options.input);
    std::error_code ignored;
    if (std::filesystem::equivalent(options.input, options.output, ignored))
        throw PreviewError(options.output + " would overwrite the input file.");
    const Sheet sheet = layout_sheet(file, options.scale);
    PngFile out = create_png(options.output);
    std::printf("Writing %s\n", options.output.c_str());
    std::fflush(stdout);
    write_png(sheet, std::move(out));
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::fputs(usage_text, stdout);
            return 0;
        }
        run(options);
        return 0;
    } catch (const UsageError& error) {
        report(error.what());
        std::fputs(usage_text, stderr);
        return 1;
    } catch (const std::exception& error) {
        return report(error.what());
    }
}
