#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Bounds-checked big-endian reads for the oracle's own look at the font,
// kept apart from the tool's readers so that a fault there cannot hide here.
inline std::uint64_t need_bytes(const std::vector<std::uint8_t>& font, std::uint64_t pos,
                                std::uint64_t count, const char* what)
{
    if (pos > font.size() || count > font.size() - pos)
        throw std::runtime_error(std::string(what) + " lies outside the file");
    return pos;
}

inline int be_u8(const std::vector<std::uint8_t>& font, std::uint64_t pos, const char* what)
{
    return font[need_bytes(font, pos, 1, what)];
}

inline int be_i8(const std::vector<std::uint8_t>& font, std::uint64_t pos, const char* what)
{
    return static_cast<std::int8_t>(font[need_bytes(font, pos, 1, what)]);
}

inline std::uint32_t be_u16(const std::vector<std::uint8_t>& font, std::uint64_t pos, const char* what)
{
    need_bytes(font, pos, 2, what);
    return std::uint32_t(font[pos]) << 8 | font[pos + 1];
}

inline std::uint32_t be_u32(const std::vector<std::uint8_t>& font, std::uint64_t pos, const char* what)
{
    need_bytes(font, pos, 4, what);
    return std::uint32_t(font[pos]) << 24 | std::uint32_t(font[pos + 1]) << 16 |
           std::uint32_t(font[pos + 2]) << 8 | font[pos + 3];
}

// Offset of the last (or first) directory entry tagged tag or alternate in
// the table directory of the sfnt header at sfnt (a collection member's, or
// 0), or throws.
std::uint64_t find_last_table(const std::vector<std::uint8_t>& font, const char* tag, const char* alternate,
                              std::uint64_t sfnt = 0);
std::uint64_t find_first_table(const std::vector<std::uint8_t>& font, const char* tag, const char* alternate,
                               std::uint64_t sfnt = 0);
