#include "sfnt/table_list.h"

#include <cstring>

const char* sfnt_kind_line(std::uint32_t version)
{
    switch (version) {
    case 0x00010000:
        return "  Microsoft TrueType/OpenType";
    case 0x74727565:  // 'true'
        return "  Apple TrueType";
    default:
        return nullptr;
    }
}

const char* outline_kind_line(std::uint32_t version)
{
    if (version == 0x4F54544F) return "  OpenType font with CFF outlines";  // 'OTTO'
    return sfnt_kind_line(version);
}

bool sfnt_has_outlines(const FontImage& font, std::uint64_t sfnt_pos)
{
    constexpr std::uint64_t record_size = 16;
    if (bytes_after(font, sfnt_pos) < 6) return false;
    const std::uint16_t numTables = read_u16(font, sfnt_pos + 4, "numTables");
    for (std::uint64_t i = 0; i < numTables; ++i) {
        const std::uint64_t record = sfnt_pos + 12 + record_size * i;
        if (bytes_after(font, record) < record_size) break;
        const std::uint32_t tag = read_u32(font, record, "table directory");
        if (tag == 0x43464620 || tag == 0x43464632) return true;  // 'CFF ', 'CFF2'
        if (tag == 0x676C7966 && read_u32(font, record + 12, "table directory") != 0) return true;  // 'glyf'
    }
    return false;
}

namespace {

// What a file that is no TrueType font is, where its first bytes tell.
const char* kind_of_refused(const FontImage& font)
{
    if (font.bytes.empty()) return "it is empty";
    if (bytes_after(font, 0) < 4) return nullptr;
    switch (read_u32(font, 0, "sfnt version")) {
    case 0x774F4646: return "it is a WOFF font";   // 'wOFF'
    case 0x774F4632: return "it is a WOFF2 font";  // 'wOF2'
    case 0x4F54544F: return "it is a CFF OpenType font";  // 'OTTO': outlines in 'CFF ', no bitmaps of TrueType's
    default: return nullptr;
    }
}

[[noreturn]] void refuse_file(const FontImage& font, const std::string& outline_hint)
{
    if (const char* kind = kind_of_refused(font)) {
        // Among the refused, only a CFF font is an sfnt with outlines.
        const bool drawable = !outline_hint.empty() && bytes_after(font, 0) >= 4 &&
                              read_u32(font, 0, "sfnt version") == 0x4F54544F && sfnt_has_outlines(font, 0);
        fail("This file is not a TrueTypeFont (%s).%s", kind, drawable ? outline_hint.c_str() : "");
    }
    fail("This file is not a TrueTypeFont.");
}

}  // namespace

bool is_sfnt_file(const FontImage& font)
{
    // What the refusals below can name is recognised too, so that such a file
    // gets its own words.
    if (font.bytes.empty()) return true;
    if (bytes_after(font, 0) < 4) return false;
    switch (read_u32(font, 0, "sfnt version")) {
    case 0x00010000: case 0x74727565: case 0x74746366:  // 'true', 'ttcf'
    case 0x774F4646: case 0x774F4632: case 0x4F54544F:  // 'wOFF', 'wOF2', 'OTTO'
        return true;
    default:
        return false;
    }
}

FontKind check_font_kind(const FontImage& font, const char*& kind_line, const std::string& outline_hint)
{
    if (bytes_after(font, 0) < 4) refuse_file(font, outline_hint);
    const std::uint32_t version = read_u32(font, 0, "sfnt version");
    if (version == 0x74746366) {  // 'ttcf'
        kind_line = "  Microsoft TrueTypeCollection";
        return FontKind::collection;
    }
    kind_line = sfnt_kind_line(version);
    if (!kind_line) refuse_file(font, outline_hint);
    return FontKind::single;
}

std::vector<std::uint32_t> read_collection_offsets(const FontImage& font)
{
    const std::uint32_t numFonts = read_u32(font, 8, "numFonts");
    // The whole table is proved before anything is allocated or converted,
    // and so is every member's sfnt header: damage there gives one line and
    // no files.
    require_bytes(font, 12, 4 * std::uint64_t(numFonts), "offsetTable");
    std::vector<std::uint32_t> offsets;
    offsets.reserve(numFonts);
    for (std::uint64_t i = 0; i < numFonts; ++i) {
        const std::uint32_t offset = read_u32(font, 12 + 4 * i, "offsetTable");
        if (bytes_after(font, offset) < 12)
            fail("The sfnt header of member %u lies outside the file.", static_cast<unsigned>(i));
        offsets.push_back(offset);
    }
    return offsets;
}

TableList build_table_list(const FontImage& font, std::uint64_t sfnt_pos)
{
    constexpr std::uint64_t record_size = 16;
    const std::uint16_t numTables = read_u16(font, sfnt_pos + 4, "numTables");

    TableList tables;
    tables.reserve(numTables);
    for (std::uint64_t i = 0; i < numTables; ++i) {
        const std::uint64_t record = sfnt_pos + 12 + record_size * i;
        TableEntry entry{};
        for (int b = 0; b < 4; ++b)
            entry.tag[b] = static_cast<char>(read_u8(font, record + b, "table directory"));
        entry.tag[4] = '\0';
        // checksum and length are never read, so a last record cut after its
        // offset is still whole enough.
        entry.offset = read_u32(font, record + 8, "table directory");
        tables.push_back(entry);
    }
    return tables;
}

std::optional<std::uint32_t> find_table(const TableList& tables, const char* tag,
                                        const char* alternate, TableMatch match)
{
    std::optional<std::uint32_t> found;
    for (const TableEntry& entry : tables) {
        const bool hit = std::memcmp(entry.tag, tag, 5) == 0 ||
                         (alternate && std::memcmp(entry.tag, alternate, 5) == 0);
        if (!hit) continue;
        found = entry.offset;
        if (match == TableMatch::first) break;
    }
    return found;
}
