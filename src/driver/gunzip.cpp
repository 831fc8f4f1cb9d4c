#include "driver/gunzip.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct InflateEnd {
    z_stream* stream;
    ~InflateEnd() { inflateEnd(stream); }
};

}  // namespace

FontImage gunzip_font_image(const FontImage& font)
{
    const auto input = read_span(font, 0, font.bytes.size(), "gzip data");
    z_stream stream{};
    // 16 + 15: a gzip wrapper around the largest window.
    if (inflateInit2(&stream, 16 + 15) != Z_OK) fail("zlib could not start inflating.");
    const InflateEnd closer{&stream};

    auto out = std::make_shared<std::vector<std::uint8_t>>();
    std::size_t used = 0;
    std::size_t consumed = 0;
    // zlib takes at most 4 GiB a call; the window is refilled as it goes.
    constexpr std::size_t step = std::size_t(1) << 30;
    for (;;) {
        if (stream.avail_in == 0 && consumed < input.size()) {
            const std::size_t n = std::min(step, input.size() - consumed);
            stream.next_in = const_cast<Bytef*>(input.data() + consumed);
            stream.avail_in = static_cast<uInt>(n);
            consumed += n;
        }
        if (used == out->size()) {
            if (out->size() >= max_inflated_bytes)
                fail("the gzip-compressed font inflates to more than %llu MiB.",
                     static_cast<unsigned long long>(max_inflated_bytes >> 20));
            const std::size_t grown = std::max<std::size_t>(65536, out->size() * 2);
            out->resize(std::min<std::size_t>(grown, static_cast<std::size_t>(max_inflated_bytes)));
        }
        stream.next_out = out->data() + used;
        stream.avail_out = static_cast<uInt>(std::min(step, out->size() - used));
        const std::size_t room = stream.avail_out;
        const int status = inflate(&stream, Z_NO_FLUSH);
        used += room - stream.avail_out;
        if (status == Z_STREAM_END) {
            const std::size_t left = stream.avail_in + (input.size() - consumed);
            if (left == 0) break;
            // Another member follows: gzip -d writes them one after another.
            const std::size_t next = input.size() - left;
            if (left < 2 || input[next] != 0x1F || input[next + 1] != 0x8B)
                fail("%llu bytes that are no gzip member follow the gzip data.", static_cast<unsigned long long>(left));
            if (inflateReset(&stream) != Z_OK) fail("zlib could not start inflating the next gzip member.");
            continue;
        }
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && consumed == input.size())
            fail("the gzip data end before their last member does.");
        if (status == Z_NEED_DICT) fail("the gzip data are damaged: zlib asks for a dictionary.");
        if (status != Z_OK && status != Z_BUF_ERROR)
            fail("the gzip data are damaged: %s.", stream.msg ? stream.msg : "zlib cannot inflate them");
    }
    out->resize(used);
    out->shrink_to_fit();
    return {{out->data(), out->size()}, out, std::nullopt};
}
