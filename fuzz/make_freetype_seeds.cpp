// Writes the seed corpus of freetype_diff_fuzzer: make_seeds' sfnt fonts
// with the tables FreeType needs before it reads embedded bitmaps (head,
// hhea, hmtx and maxp, where a font lacks them), its X11 fonts as they are,
// and each further font file named, as it is:
//
//   make_freetype_seeds OUT_DIR MAKE_SEEDS_DIR [FONT...]
//
// FONTX2 seeds are left out: FreeType does not read them. A seed whose
// tables lie outside the file is kept as it is.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "built_collection.h"
#include "font_builder.h"

namespace fs = std::filesystem;

namespace {

Bytes read_all(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_all(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_freetype_seeds: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

std::uint32_t be16(const Bytes& b, std::size_t p) { return std::uint32_t(b.at(p)) << 8 | b.at(p + 1); }

// The tables of the directory at sfnt, those FreeType needs added, or
// nothing when a table lies outside the file.
std::optional<Member> completed_member(const Bytes& font, std::size_t sfnt)
{
    if (sfnt + 12 > font.size()) return std::nullopt;
    Member m{get_u32(font, sfnt), {}};
    const std::uint32_t numTables = be16(font, sfnt + 4);
    for (std::uint32_t i = 0; i < numTables; ++i) {
        const std::size_t record = sfnt + 12 + 16 * std::size_t(i);
        if (record + 16 > font.size()) return std::nullopt;
        const std::uint32_t offset = get_u32(font, record + 8), length = get_u32(font, record + 12);
        if (offset > font.size() || length > font.size() - offset) return std::nullopt;
        m.tables.push_back({std::string(reinterpret_cast<const char*>(&font[record]), 4),
                            Bytes(font.begin() + offset, font.begin() + offset + length)});
    }
    // hmtx for 256 glyphs, as make_seeds' glyph IDs stay below 256, but maxp
    // for every glyph ID, so that a mutated cmap or index reaches glyphs
    // FreeType loads; it reads hmtx short of numGlyphs as zeros.
    std::vector<Table> tables = freetype_required_tables(256);
    for (Table& t : tables)
        if (t.tag == "maxp") patch_u16(t.data, 4, 0xFFFF);
    for (Table& needed : tables) {
        bool present = false;
        for (const Table& t : m.tables) present |= t.tag == needed.tag;
        if (!present) m.tables.push_back(std::move(needed));
    }
    return m;
}

std::optional<Bytes> completed(const Bytes& font)
{
    if (font.size() < 12) return std::nullopt;
    if (std::memcmp(font.data(), "ttcf", 4) != 0) {
        const auto m = completed_member(font, 0);
        if (!m) return std::nullopt;
        return build_sfnt(m->version, m->tables);
    }
    const std::uint32_t numFonts = get_u32(font, 8);
    if (numFonts > 64 || 12 + 4 * std::size_t(numFonts) > font.size()) return std::nullopt;
    std::vector<Member> members;
    for (std::uint32_t i = 0; i < numFonts; ++i) {
        const auto m = completed_member(font, get_u32(font, 12 + 4 * std::size_t(i)));
        if (!m) return std::nullopt;
        members.push_back(*m);
    }
    return build_collection(members);
}

bool is_sfnt(const Bytes& font)
{
    if (font.size() < 4) return false;
    const std::uint32_t version = get_u32(font, 0);
    return version == 0x00010000 || version == 0x74727565 || version == 0x4F54544F || version == 0x74746366;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_freetype_seeds OUT_DIR MAKE_SEEDS_DIR [FONT...]\n");
        return 2;
    }
    const fs::path out = argv[1];
    fs::create_directories(out);
    int written = 0;
    for (const auto& entry : fs::directory_iterator(argv[2])) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        const Bytes font = read_all(entry.path());
        if (font.size() >= 6 && std::memcmp(font.data(), "FONTX2", 6) == 0) continue;
        const auto whole = is_sfnt(font) ? completed(font) : std::nullopt;
        write_all(out / name, whole ? *whole : font);
        ++written;
    }
    for (int i = 3; i < argc; ++i) {
        write_all(out / fs::path(argv[i]).filename(), read_all(argv[i]));
        ++written;
    }
    std::printf("%d seeds in %s\n", written, out.c_str());
    return 0;
}
