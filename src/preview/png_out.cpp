#include "png_out.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "palette.h"
#include "preview_error.h"

// The PNG is put together here from zlib's deflate and crc32 alone: Debian
// has no libpng for the Windows build, and one encoder for both builds is
// what makes their images the same byte for byte.

namespace {

using Bytes = std::vector<std::uint8_t>;

// Big chunks keep the chunk overhead small; any fixed size gives both builds
// the same bytes.
constexpr std::size_t idat_chunk_bytes = 1 << 16;

struct WriteFailure {
    std::string reason;
};

void put_be32(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void write_bytes(std::FILE* file, std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        throw WriteFailure{std::strerror(errno)};
}

void write_chunk(std::FILE* file, std::string_view type, std::span<const std::uint8_t> data)
{
    Bytes chunk;
    chunk.reserve(12 + data.size());
    put_be32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers the type and the data, not the length.
    put_be32(chunk, static_cast<std::uint32_t>(
                        crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4))));
    write_bytes(file, chunk);
}

// Ends the deflate stream however the writing stops.
struct Deflater {
    z_stream stream{};
    bool started = false;
    ~Deflater()
    {
        if (started) deflateEnd(&stream);
    }
};

// Deflates what is in stream's input, writing each full buffer as an IDAT
// chunk; with Z_FINISH also the last, partial one.
void deflate_into_chunks(std::FILE* file, Deflater& deflater, Bytes& buffer, int flush)
{
    z_stream& z = deflater.stream;
    for (;;) {
        const int status = deflate(&z, flush);
        if (status == Z_STREAM_ERROR) throw WriteFailure{"zlib failed"};
        if (z.avail_out == 0) {
            write_chunk(file, "IDAT", buffer);
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            continue;
        }
        if (flush != Z_FINISH || status == Z_STREAM_END) break;
    }
    if (flush == Z_FINISH && z.avail_out < buffer.size())
        write_chunk(file, "IDAT", std::span(buffer).first(buffer.size() - z.avail_out));
}

void encode(std::FILE* file, const Sheet& sheet)
{
    write_bytes(file, png_signature);

    const int width = sheet_width(sheet);
    const int height = sheet_height(sheet);
    Bytes header;
    put_be32(header, static_cast<std::uint32_t>(width));
    put_be32(header, static_cast<std::uint32_t>(height));
    header.push_back(8);  // bit depth: one palette index a byte
    header.push_back(3);  // colour type: palette
    header.push_back(0);  // compression method: deflate
    header.push_back(0);  // filter method: the adaptive one, each row saying its type
    header.push_back(0);  // interlace method: none
    write_chunk(file, "IHDR", header);

    Bytes colours;
    for (const Rgb& colour : palette)
        colours.insert(colours.end(), {colour.red, colour.green, colour.blue});
    write_chunk(file, "PLTE", colours);

    Deflater deflater;
    if (deflateInit(&deflater.stream, Z_BEST_COMPRESSION) != Z_OK)
        throw WriteFailure{"zlib could not start"};
    deflater.started = true;
    Bytes buffer(idat_chunk_bytes);
    deflater.stream.next_out = buffer.data();
    deflater.stream.avail_out = static_cast<uInt>(buffer.size());

    // Filter type 0 on every row: the four colours in long runs deflate well
    // as they are, and the row needs no neighbour.
    Bytes line(static_cast<std::size_t>(width) + 1, 0);
    for (int y = 0; y < height; ++y) {
        render_row(sheet, y, std::span(line).subspan(1));
        deflater.stream.next_in = line.data();
        deflater.stream.avail_in = static_cast<uInt>(line.size());
        deflate_into_chunks(file, deflater, buffer, Z_NO_FLUSH);
    }
    deflate_into_chunks(file, deflater, buffer, Z_FINISH);
    write_chunk(file, "IEND", {});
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
    std::string reason;
    try {
        encode(out.file, sheet);
    } catch (const WriteFailure& failure) {
        reason = failure.reason;
    }
    if (std::fclose(out.file) != 0 && reason.empty()) reason = std::strerror(errno);
    if (!reason.empty()) {
        // Only a file we made; never a device named as the output.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(out.path, ignored))
            std::filesystem::remove(out.path, ignored);
        throw PreviewError("Cannot write " + out.path + ": " + reason + ".");
    }
}
