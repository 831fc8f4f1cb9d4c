#include "driver/gunzip.h"

#ifdef __linux__
#include <sys/mman.h>
#endif
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace {

struct InflateEnd {
    z_stream* stream;
    ~InflateEnd() { inflateEnd(stream); }
};

// deflate's best case: no member inflates to more than this many bytes a
// byte, so a trailer that claims more lies.
constexpr std::uint64_t max_ratio = 1032;

// The inflated font, in one block that grows in place where the system can:
// filled once by zlib and never copied, nor cleared first.
struct Inflated {
    std::uint8_t* bytes = nullptr;
    std::size_t capacity = 0;
    ~Inflated() { std::free(bytes); }
};

// A block of a megabyte or more in 2 MiB pages, where Linux gives them to
// a block that asks (transparent huge pages in "madvise" mode): zlib's writes
// then fault it in a few times rather than hundreds, for at most a page's
// worth of memory more. A smaller block, or another system, takes plain
// pages.
void* new_block(std::size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t huge_page = std::size_t(2) << 20;
    if (size >= huge_page / 2) {
        const std::size_t whole = (size + huge_page - 1) / huge_page * huge_page;
        if (void* block = std::aligned_alloc(huge_page, whole)) {
            madvise(block, whole, MADV_HUGEPAGE);
            return block;
        }
    }
#endif
    return std::malloc(size);
}

void grow(Inflated& out, std::size_t capacity)
{
    void* grown = out.bytes ? std::realloc(out.bytes, capacity) : new_block(capacity);
    if (!grown) throw std::bad_alloc();
    out.bytes = static_cast<std::uint8_t*>(grown);
    out.capacity = capacity;
}

// What the file inflates to when it is one member, as its trailer says
// (ISIZE, the size modulo 2^32), within what any member can inflate to.
std::size_t trailer_size(const FontImage& font)
{
    if (bytes_after(font, 0) < 8) return 0;
    const std::uint64_t isize = read_u32le(font, font.bytes.size() - 4, "gzip trailer");
    return static_cast<std::size_t>(std::min({isize, max_ratio * font.bytes.size(), max_inflated_bytes}));
}

}  // namespace

FontImage gunzip_font_image(const FontImage& font)
{
    const auto input = read_span(font, 0, font.bytes.size(), "gzip data");
    z_stream stream{};
    // 16 + 15: a gzip wrapper around the largest window.
    if (inflateInit2(&stream, 16 + 15) != Z_OK) fail("zlib could not start inflating.");
    const InflateEnd closer{&stream};

    // Sized once for the usual file of one member; more members, or a
    // trailer that says too little, make it grow.
    Inflated out;
    if (const std::size_t size = trailer_size(font); size > 0) grow(out, size);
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
        if (used == out.capacity) {
            if (out.capacity >= max_inflated_bytes)
                fail("the gzip-compressed font inflates to more than %llu MiB.",
                     static_cast<unsigned long long>(max_inflated_bytes >> 20));
            const std::size_t grown = std::max<std::size_t>(65536, out.capacity * 2);
            grow(out, std::min<std::size_t>(grown, static_cast<std::size_t>(max_inflated_bytes)));
        }
        stream.next_out = out.bytes + used;
        stream.avail_out = static_cast<uInt>(std::min(step, out.capacity - used));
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
            fail("the gzip file is cut short.");
        if (status == Z_NEED_DICT) fail("the gzip data are damaged: zlib asks for a dictionary.");
        if (status != Z_OK && status != Z_BUF_ERROR)
            fail("the gzip data are damaged: %s.", stream.msg ? stream.msg : "zlib cannot inflate them");
    }
    // The block as it stands, slack and all: giving some back could move it.
    std::shared_ptr<std::uint8_t> owner(std::exchange(out.bytes, nullptr), [](std::uint8_t* p) { std::free(p); });
    return {{owner.get(), used}, std::move(owner), std::nullopt};
}
