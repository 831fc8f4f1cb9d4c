#include "cells/file_name.h"

#include <cstdio>
#include <cstring>

void reset_prefix(PrefixBuffer& prefix)
{
    std::memset(prefix.text, 0, sizeof prefix.text);
    std::memcpy(prefix.text, "???", 3);
}

bool is_no_name_mark(const PrefixBuffer& prefix)
{
    // Four bytes, so the closing zero counts; set_prefix_text drops every '?', so no filtered name
    // can pass for the mark.
    return std::memcmp(prefix.text, "???", 4) == 0;
}

namespace {

void append(PrefixBuffer& prefix, int& used, const char* text)
{
    for (; *text && used < prefix_capacity - 1; ++text) prefix.text[used++] = *text;
}

}  // namespace

void set_prefix_text(PrefixBuffer& prefix, std::span<const std::uint8_t> text)
{
    std::memset(prefix.text, 0, sizeof prefix.text);
    int used = 0;
    // A UTF-16BE name loses its zero high bytes and keeps its ASCII letters.
    for (const std::uint8_t byte : text) {
        if (byte == 0xA9) {
            append(prefix, used, "(c)");
        } else if (byte == 0xAE) {
            append(prefix, used, "(r)");
        } else if (byte >= 0x20 && byte <= 0x7E && !std::strchr("?*/\\:;|<>\"", byte)) {
            const char one[2] = {static_cast<char>(byte), '\0'};
            append(prefix, used, one);
        }
    }
}

void build_cell_file_name(char (&name)[256], CellFileKind kind, int widthMax, int cell_height,
                          const PrefixBuffer& prefix)
{
    char suffix[32];
    // Width 8 and height 16 of kind a give "08x16A.bin"; a one-digit height is padded with a
    // space.
    std::snprintf(suffix, sizeof suffix, "%02dx%2d%s", widthMax, cell_height, kind == CellFileKind::a ? "A.bin" : "J.bin");
    const char* text = is_no_name_mark(prefix) ? "sbit" : prefix.text;
    // After a ten-character suffix the prefix may keep 245 characters, so the cut never reaches
    // the suffix.
    const int room = static_cast<int>(sizeof name - 1 - std::strlen(suffix));
    std::snprintf(name, sizeof name, "%.*s%s", room, text, suffix);
}
