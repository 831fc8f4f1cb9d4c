/*
 * Turns an 8-bit palette PNG into RGB bytes. read_png walks the chunks, collecting the palette and
 * the compressed data, then inflates that data in one go, unfilters it row by row and looks each
 * index up in the palette. A file it rejects gives a default RgbImage, with both sizes 0.
 * colour_at reads single pixels out of the result.
 */
#include "png_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// A decoder of its own, written from the PNG format rather than from the
// program's encoder: it checks every CRC and undoes all five row filters, so
// that an image any decoder would reject is rejected here too.

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t be32(const Bytes& bytes, std::size_t pos)
{
    return std::uint32_t(bytes[pos]) << 24 | std::uint32_t(bytes[pos + 1]) << 16 |
           std::uint32_t(bytes[pos + 2]) << 8 | bytes[pos + 3];
}

int paeth(int a, int b, int c)
{
    // Picks the neighbour closest to a + b - c. With a 10, b 20 and c 15, p is 15 and c wins at
    // distance 0. Ties must go to a, then b, or the decoded bytes differ from what the encoder
    // predicted.
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// The caller sizes out to the exact length expected. Data that is too short, too long or followed
// by spare input all count as failure.
bool inflate_all(const Bytes& in, Bytes& out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    const bool whole = status == Z_STREAM_END && z.avail_out == 0 && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
}

}  // namespace

RgbImage read_png(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const Bytes signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || !std::equal(signature.begin(), signature.end(), bytes.begin())) return {};

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::array<std::uint8_t, 3>> palette;
    Bytes compressed;
    bool ended = false;
    std::size_t pos = 8;
    while (!ended) {
        // 12 bytes are the length, type and CRC around the data. Subtracting from the size, rather
        // than adding to pos, keeps a huge length from wrapping. A file without IEND ends up here
        // when its bytes run out.
        if (bytes.size() - pos < 12) return {};
        const std::uint32_t length = be32(bytes, pos);
        if (bytes.size() - pos - 12 < length) return {};
        const std::string type(bytes.begin() + pos + 4, bytes.begin() + pos + 8);
        const std::uint8_t* data = &bytes[pos + 8];
        // The CRC covers the type and the data but not the length field, hence length + 4 from pos
        // + 4.
        const uLong crc = crc32(0, &bytes[pos + 4], length + 4);
        if (crc != be32(bytes, pos + 8 + length)) return {};
        // Taken before pos moves on, so that IHDR is required as the first chunk and refused
        // anywhere later.
        const bool first = pos == 8;
        pos += 12 + length;
        if (first != (type == "IHDR")) return {};
        if (type == "IHDR") {
            if (length != 13) return {};
            // Absolute offsets work because IHDR is first: 8 signature bytes, 4 of length and 4 of
            // type.
            width = be32(bytes, 16);
            height = be32(bytes, 20);
            // 8-bit palette indices, deflate, the adaptive filters, no interlace
            if (data[8] != 8 || data[9] != 3 || data[10] != 0 || data[11] != 0 || data[12] != 0)
                return {};
        } else if (type == "PLTE") {
            if (length % 3 != 0 || length == 0) return {};
            for (std::uint32_t i = 0; i < length; i += 3)
                palette.push_back({data[i], data[i + 1], data[i + 2]});
        } else if (type == "IDAT") {
            // The chunks together hold one zlib stream, which may be split anywhere, so they are
            // joined before inflating.
            compressed.insert(compressed.end(), data, data + length);
        } else if (type == "IEND") {
            ended = true;
        } else if (!(type[0] & 0x20)) {
            // Bit 0x20 makes the first letter lower case, which marks a chunk that may be skipped.
            return {};  // a critical chunk this reader does not know
        }
    }
    if (pos != bytes.size() || palette.empty() || width == 0 || height == 0) return {};

    // Each row has a filter byte before its indices.
    const std::size_t stride = width + 1;
    Bytes raw(stride * height);
    if (!inflate_all(compressed, raw)) return {};

    RgbImage image{static_cast<int>(width), static_cast<int>(height),
                   std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    // The row above the first counts as zeros.
    Bytes previous(width, 0);
    Bytes row(width);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t filter = raw[y * stride];
        for (std::uint32_t x = 0; x < width; ++x) {
            // The neighbours are left, above and above left, all already unfiltered. A pixel is
            // one byte, so left is x - 1.
            const int a = x > 0 ? row[x - 1] : 0;
            const int b = previous[x];
            const int c = x > 0 ? previous[x - 1] : 0;
            const int value = raw[y * stride + 1 + x];
            int predicted = 0;
            switch (filter) {
            case 0: predicted = 0; break;
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = paeth(a, b, c); break;
            default: return {};
            }
            // The sum is kept modulo 256: 250 + 10 gives 4.
            row[x] = static_cast<std::uint8_t>(value + predicted);
            if (row[x] >= palette.size()) return {};
            for (int k = 0; k < 3; ++k)
                image.pixels[(std::size_t(y) * width + x) * 3 + k] = palette[row[x]][k];
        }
        previous = row;
    }
    return image;
}

std::uint32_t colour_at(const RgbImage& image, int x, int y)
{
    // Checks the pixel's third byte, so a pixel past the end of the data throws.
    const std::uint8_t* p =
        &image.pixels.at((static_cast<std::size_t>(y) * image.width + x) * 3 + 2) - 2;
    return static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
}
