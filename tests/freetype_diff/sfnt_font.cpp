/*
 * Reads big-endian sfnt data from a file held in memory, in two independent steps. One lists the
 * fonts: a plain file gives a single entry at offset 0, a 'ttcf' collection one entry for each
 * offset in its header. The other takes such an offset and turns a string of that font's 'name'
 * table into the start of a file name. Both pass the file and absolute positions to the
 * big_endian.h helpers.
 */
#include "sfnt_font.h"

#include <cstring>

#include "big_endian.h"

namespace {

std::string kind_of(const std::vector<std::uint8_t>& file, std::uint64_t sfnt)
{
    const std::uint32_t version = be_u32(file, sfnt, "sfnt version");
    if (version == 0x00010000) return "  Microsoft TrueType/OpenType";
    if (version == 0x74727565) return "  Apple TrueType";  // 'true'
    return "  (not TrueType: 0x" + std::to_string(version) + ")";
}

}  // namespace

SfntFile read_sfnt_file(const std::vector<std::uint8_t>& file)
{
    SfntFile result{};
    need_bytes(file, 0, 4, "sfnt version");
    result.collection = std::memcmp(file.data(), "ttcf", 4) == 0;
    if (!result.collection) {
        result.fonts.push_back({0, 0, kind_of(file, 0)});
        return result;
    }
    const std::uint32_t numFonts = be_u32(file, 8, "numFonts");
    // Checks the whole offset array before the loop. The product is 64-bit because 4 * 0x40000000
    // would wrap to 0 in 32 bits.
    need_bytes(file, 12, 4 * std::uint64_t(numFonts), "offsetTable");
    for (std::uint32_t i = 0; i < numFonts; ++i) {
        const std::uint64_t offset = be_u32(file, 12 + 4 * std::uint64_t(i), "offsetTable");
        result.fonts.push_back({static_cast<int>(i), offset, kind_of(file, offset)});
    }
    return result;
}

std::string file_name_prefix(const std::vector<std::uint8_t>& file, std::uint64_t sfnt)
{
    std::uint64_t name = 0;
    try {
        name = find_first_table(file, "name", "name", sfnt);
    } catch (const std::runtime_error&) {
        // Only the table search falls back here; an exception from the reads below reaches the
        // caller.
        return "sbit";
    }
    const std::uint32_t count = be_u16(file, name + 2, "name count");
    const std::uint64_t strings = name + be_u16(file, name + 4, "stringOffset");
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t record = name + 6 + 12 * std::uint64_t(i);
        const std::uint32_t platform = be_u16(file, record, "platformID");
        const std::uint32_t id = be_u16(file, record + 6, "nameID");
        const std::uint32_t length = be_u16(file, record + 8, "length");
        // Table order decides, not nameID: a nameID 4 record ahead of a nameID 6 one is taken.
        if ((platform != 1 && platform != 3) || (id != 6 && id != 4) || length == 0) continue;
        const std::uint64_t start = need_bytes(file, strings + be_u16(file, record + 10, "offset"), length,
                                               "name string");
        std::string prefix;
        // Working byte by byte serves two-byte strings too: 00 41 loses its zero byte and leaves
        // "A".
        for (std::uint64_t k = start; k < start + length; ++k) {
            const unsigned char c = file[k];
            if (c == 0xA9) prefix += "(c)";
            else if (c == 0xAE) prefix += "(r)";
            else if (c >= 0x20 && c <= 0x7E && !std::strchr("?*/\\:;|<>\"", c)) prefix += char(c);
        }
        return prefix.substr(0, 999);
    }
    return "sbit";
}
