#include "png_out.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "palette.h"
#include "preview_error.h"

namespace {

struct PngSink {
    std::FILE* file;
    std::string reason;
};

// The I/O callbacks record errno themselves: by the time libpng reports the
// failure, errno may no longer describe it.
void sink_write(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, sink->file) != length) {
        sink->reason = std::strerror(errno);
        png_error(png, "write failed");
    }
}

void sink_flush(png_structp png)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (std::fflush(sink->file) != 0) {
        sink->reason = std::strerror(errno);
        png_error(png, "flush failed");
    }
}

void on_png_error(png_structp png, png_const_charp message)
{
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    if (sink->reason.empty()) sink->reason = message;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// libpng leaves this function by longjmp on failure, so it holds no locals
// with destructors and reads nothing after the jump.
bool encode(png_structp png, png_infop info, const Sheet& sheet, std::uint8_t* row)
{
    if (setjmp(png_jmpbuf(png))) return false;

    png_color colours[palette.size()];
    for (std::size_t i = 0; i < palette.size(); ++i)
        colours[i] = {palette[i].red, palette[i].green, palette[i].blue};

    const int width = sheet_width(sheet);
    const int height = sheet_height(sheet);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, static_cast<int>(palette.size()));
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        render_row(sheet, y, {row, static_cast<std::size_t>(width)});
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

PngFile create_png(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw PreviewError("Cannot write " + path + ": " + std::strerror(errno) + ".");
    return {file, path};
}

void write_png(const Sheet& sheet, PngFile out)
{
    const std::string& path = out.path;
    PngSink sink{out.file, {}};

    std::vector<std::uint8_t> row(static_cast<std::size_t>(sheet_width(sheet)));
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (png && info) {
        png_set_write_fn(png, &sink, sink_write, sink_flush);
        written = encode(png, info, sheet, row.data());
    } else {
        sink.reason = "libpng could not start";
    }
    png_destroy_write_struct(&png, &info);

    if (std::fclose(sink.file) != 0 && written) {
        written = false;
        sink.reason = std::strerror(errno);
    }
    if (!written) {
        // Only a file we made; never a device named as the output.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
        throw PreviewError("Cannot write " + path + ": " + sink.reason + ".");
    }
}
