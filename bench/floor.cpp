// The least a run of the converter must do, as a process of its own: read
// the font whole (inflating it where it is gzip-compressed) and write the
// files the converter's own run wrote, of the same sizes, as zeros, into the
// current folder.
//   floor FONT NAME SIZE [NAME SIZE ...]
// Writes go out as the converter's do: unbuffered, in 64 KiB blocks.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "floor_io.h"

const char* const floor_program = "floor";

namespace {

// The inflated bytes: as many as the gzip trailer says, grown where it says
// too few.
std::vector<unsigned char> inflated(const std::vector<unsigned char>& packed, const char* path)
{
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) stop("inflateInit2", path);
    const std::size_t n = packed.size();
    const std::size_t isize = n >= 4 ? packed[n - 4] | packed[n - 3] << 8 | packed[n - 2] << 16 |
                                           std::size_t(packed[n - 1]) << 24
                                     : 0;
    std::vector<unsigned char> out(isize + 1);
    z.next_in = const_cast<unsigned char*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (z.total_out == out.size()) out.resize(out.size() * 2);
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) stop("inflate", path);
    }
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc % 2 != 0) {
        std::fputs("usage: floor FONT NAME SIZE [NAME SIZE ...]\n", stderr);
        return 1;
    }
    std::vector<unsigned char> font = read_whole(argv[1]);
    if (font.size() >= 2 && font[0] == 0x1F && font[1] == 0x8B) font = inflated(font, argv[1]);
    // Something of the font must reach the output, or the read could go unused.
    volatile unsigned char sink = font.empty() ? 0 : font[font.size() / 2];
    (void)sink;

    write_zero_files(argv, 2, argc);
    return 0;
}
