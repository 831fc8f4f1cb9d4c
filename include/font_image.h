#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "fail.h"

// Large buffers start on a 2 MiB boundary and are offered huge pages where
// the system has them, so that reading a font of megabytes into fresh
// memory costs a few page faults rather than one per 4 KiB.
constexpr std::size_t large_buffer_alignment = std::size_t(1) << 21;
void advise_large_buffer(void* p, std::size_t bytes);

// Leaves the bytes a vector grows by uninitialised: the file is read straight
// into them, and zeroing megabytes first would only be thrown away.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
#ifdef __linux__
    static bool is_large(std::size_t n) { return n >= large_buffer_alignment / 2 / sizeof(T); }
#else
    static bool is_large(std::size_t) { return false; }  // no huge pages to ask for
#endif
    T* allocate(std::size_t n)
    {
        if (!is_large(n)) return std::allocator<T>::allocate(n);
        if (n > std::size_t(-1) / sizeof(T) - large_buffer_alignment) throw std::bad_alloc();
        const std::size_t bytes = (n * sizeof(T) + large_buffer_alignment - 1) / large_buffer_alignment * large_buffer_alignment;
        void* p = ::operator new(bytes, std::align_val_t{large_buffer_alignment});
        advise_large_buffer(p, bytes);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n)
    {
        if (!is_large(n)) return std::allocator<T>::deallocate(p, n);
        ::operator delete(p, std::align_val_t{large_buffer_alignment});
    }
};

using FontBytes = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

// The whole input file, read once and never written. Only the readers below
// touch its bytes; every position is 64-bit so that sums of font fields
// cannot wrap, even on the 32-bit target.
struct FontImage {
    FontBytes bytes;
};

// Ends the run with "<what> lies outside the file." unless count bytes exist
// at pos.
inline void require_bytes(const FontImage& font, std::uint64_t pos, std::uint64_t count,
                          const char* what)
{
    const std::uint64_t size = font.bytes.size();
    if (pos > size || count > size - pos) fail("%s lies outside the file.", what);
}

inline std::uint8_t read_u8(const FontImage& font, std::uint64_t pos, const char* what)
{
    require_bytes(font, pos, 1, what);
    return font.bytes[static_cast<std::size_t>(pos)];
}

inline std::int8_t read_i8(const FontImage& font, std::uint64_t pos, const char* what)
{
    return static_cast<std::int8_t>(read_u8(font, pos, what));
}

inline std::uint16_t read_u16(const FontImage& font, std::uint64_t pos, const char* what)
{
    require_bytes(font, pos, 2, what);
    const std::uint8_t* p = font.bytes.data() + static_cast<std::size_t>(pos);
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

inline std::uint32_t read_u32(const FontImage& font, std::uint64_t pos, const char* what)
{
    require_bytes(font, pos, 4, what);
    const std::uint8_t* p = font.bytes.data() + static_cast<std::size_t>(pos);
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// count bytes at pos, checked once, for loops that read many of them (glyph
// bitmaps).
inline std::span<const std::uint8_t> read_span(const FontImage& font, std::uint64_t pos,
                                               std::uint64_t count, const char* what)
{
    require_bytes(font, pos, count, what);
    return {font.bytes.data() + static_cast<std::size_t>(pos), static_cast<std::size_t>(count)};
}

// The number of bytes from pos to the end of the file (0 past it): for arrays
// whose claimed length may run off the file, read up to where it ends.
inline std::uint64_t bytes_after(const FontImage& font, std::uint64_t pos)
{
    const std::uint64_t size = font.bytes.size();
    return pos < size ? size - pos : 0;
}
