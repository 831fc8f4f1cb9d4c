/*
 * Scans the name table's records in order and hands the first suitable string to the prefix used
 * in output file names; if none qualifies, the prefix stays as the caller set it.
 */
#include "sfnt/name_prefix.h"

void read_name_prefix(const FontImage& font, std::uint64_t name_table, PrefixBuffer& prefix)
{
    const std::uint16_t count = read_u16(font, name_table + 2, "name table count");
    // Only the fields a record is judged by are read, as far as it is judged.
    for (std::uint64_t i = 0; i < count; ++i) {
        // Records are 12 bytes each after a 6-byte header, so record 2 starts at name_table + 30.
        const std::uint64_t record = name_table + 6 + 12 * i;
        const std::uint16_t platformID = read_u16(font, record, "name record");
        const std::uint16_t nameID = read_u16(font, record + 6, "name record");
        if ((platformID != 1 && platformID != 3) || (nameID != 6 && nameID != 4)) continue;
        const std::uint16_t length = read_u16(font, record + 8, "name record");
        if (length == 0) continue;
        const std::uint16_t offset = read_u16(font, record + 10, "name record");
        const std::uint16_t stringOffset = read_u16(font, name_table + 4, "name table stringOffset");
        // The record's offset counts from the string storage, which stringOffset places relative
        // to the table's start; the sum is 64-bit.
        copy_name_text(prefix, font, name_table + stringOffset + offset, length);
        return;
    }
}

void copy_name_text(PrefixBuffer& prefix, const FontImage& font, std::uint64_t string_pos, std::uint16_t length)
{
    set_prefix_text(prefix, read_span(font, string_pos, length, "name string"));
}
