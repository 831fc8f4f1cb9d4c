#include "font/name_prefix.h"

#include <cstring>

void reset_prefix(PrefixBuffer& prefix)
{
    std::memset(prefix.text, 0, sizeof prefix.text);
    std::memcpy(prefix.text, "???", 3);
}

bool is_no_name_mark(const PrefixBuffer& prefix)
{
    // Four bytes take in the terminating zero, so a longer text that merely starts with the mark
    // does not match.
    return std::memcmp(prefix.text, "???", 4) == 0;
}

void read_name_prefix(const FontImage& font, std::uint64_t name_table, PrefixBuffer& prefix)
{
    const std::uint16_t count = read_u16(font, name_table + 2, "name table count");
    // Only the fields a record is judged by are read, as far as it is judged.
    for (std::uint64_t i = 0; i < count; ++i) {
        // Records of 12 bytes follow the table's 6-byte header: record 2 starts at name_table +
        // 30.
        const std::uint64_t record = name_table + 6 + 12 * i;
        const std::uint16_t platformID = read_u16(font, record, "name record");
        const std::uint16_t nameID = read_u16(font, record + 6, "name record");
        if ((platformID != 1 && platformID != 3) || (nameID != 6 && nameID != 4)) continue;
        const std::uint16_t length = read_u16(font, record + 8, "name record");
        if (length == 0) continue;
        const std::uint16_t offset = read_u16(font, record + 10, "name record");
        const std::uint16_t stringOffset = read_u16(font, name_table + 4, "name table stringOffset");
        copy_name_text(prefix, font, name_table + stringOffset + offset, length);
        return;
    }
}

namespace {

void append(PrefixBuffer& prefix, int& used, const char* text)
{
    // The buffer's last byte is never written, so the zero from the clearing still ends a full
    // text.
    for (; *text && used < prefix_capacity - 1; ++text) prefix.text[used++] = *text;
}

}  // namespace

void copy_name_text(PrefixBuffer& prefix, const FontImage& font, std::uint64_t string_pos,
                    std::uint16_t length)
{
    require_bytes(font, string_pos, length, "name string");
    std::memset(prefix.text, 0, sizeof prefix.text);
    int used = 0;
    // Bytes are judged one by one, whatever the encoding: a UTF-16BE name loses
    // its zero high bytes and keeps its ASCII letters.
    for (std::uint64_t i = 0; i < length; ++i) {
        // The UTF-16BE character U+30A9 is the bytes 30 A9, and so comes out as "0(c)".
        const std::uint8_t byte = read_u8(font, string_pos + i, "name string");
        if (byte == 0xA9) {
            append(prefix, used, "(c)");
        } else if (byte == 0xAE) {
            append(prefix, used, "(r)");
        } else if (byte >= 0x20 && byte <= 0x7E && !std::strchr("?*/\\:;|<>\"", byte)) {
            const char text[2] = {static_cast<char>(byte), '\0'};
            append(prefix, used, text);
        }
    }
}
