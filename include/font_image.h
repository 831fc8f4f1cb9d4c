#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "fail.h"

// Which file a name leads to, wherever it is linked from.
struct FileIdentity {
    std::uint64_t device;
    std::uint64_t inode;
};

// The whole input file, never written: mapped from the file where the system
// can, else read into memory. Only the readers below touch its bytes; every
// position is 64-bit so that sums of font fields cannot wrap, even on the
// 32-bit target.
struct FontImage {
    std::span<const std::uint8_t> bytes;
    std::shared_ptr<const void> storage;  // what bytes lie in; none for a caller's buffer
    // The file bytes are mapped from: writing over it would change them.
    std::optional<FileIdentity> mapped_file;
};

// Whether a file written under name would write over the file font is
// mapped from.
bool names_mapped_file(const FontImage& font, const char* name);

// The same bytes in memory of their own, apart from any file; ends the run
// when there is no memory for them.
FontImage copied_font_image(const FontImage& font);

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

// PCF tables carry their fields in either byte order, by their format.
inline std::uint16_t read_u16le(const FontImage& font, std::uint64_t pos, const char* what)
{
    require_bytes(font, pos, 2, what);
    const std::uint8_t* p = font.bytes.data() + static_cast<std::size_t>(pos);
    return static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

inline std::uint32_t read_u32le(const FontImage& font, std::uint64_t pos, const char* what)
{
    require_bytes(font, pos, 4, what);
    const std::uint8_t* p = font.bytes.data() + static_cast<std::size_t>(pos);
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 |
           std::uint32_t(p[0]);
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

// Asks the processor to fetch the cache line at pos, where the file has one:
// a hint, never a read, so a position past the end is simply not fetched.
inline void prefetch_bytes(const FontImage& font, std::uint64_t pos)
{
#if defined(__GNUC__) || defined(__clang__)
    if (pos < font.bytes.size()) __builtin_prefetch(font.bytes.data() + static_cast<std::size_t>(pos));
#else
    (void)font;
    (void)pos;
#endif
}
