#include "fontx/fontx_header.h"

namespace {

constexpr std::uint64_t single_byte_header_bytes = 17;
constexpr std::uint64_t block_table_pos = 18;
constexpr std::uint64_t block_bytes = 4;
// Double-byte codes start here in Shift_JIS; a block below it holds codes
// that Shift_JIS has not.
constexpr std::uint16_t first_shift_jis_code = 0x8140;

// Public converters write only the low byte of the block count: font12x13ja
// declares 107 blocks and holds 4,203. The count is the first of declared +
// 256k whose table and glyphs end where the file does, else the declared one
// (files padded to 128-byte records end past their glyphs).
std::uint64_t read_block_count(const FontImage& font, unsigned declared, std::uint64_t glyph_bytes)
{
    const std::uint64_t size = bytes_after(font, 0);
    std::uint64_t glyphs = 0;  // of the blocks before block n
    for (std::uint64_t n = 0;; ++n) {
        const std::uint64_t table_end = block_table_pos + block_bytes * n;
        // Every longer count ends further on.
        if (table_end > size || glyphs * glyph_bytes > size - table_end) break;
        if (n >= declared && (n - declared) % 256 == 0 && glyphs * glyph_bytes == size - table_end) return n;
        if (bytes_after(font, table_end) < block_bytes) break;
        const std::uint16_t start = read_u16le(font, table_end, "FONTX2 block start");
        const std::uint16_t end = read_u16le(font, table_end + 2, "FONTX2 block end");
        // No count that takes this block can hold.
        if (start > end) break;
        glyphs += std::uint64_t(end - start) + 1;
    }
    return declared;
}

}  // namespace

FontxHeader read_fontx_header(const FontImage& font)
{
    require_bytes(font, 0, single_byte_header_bytes, "the FONTX2 header");
    FontxHeader h{};
    h.XSize = read_u8(font, 14, "XSize");
    h.YSize = read_u8(font, 15, "YSize");
    const std::uint8_t flag = read_u8(font, 16, "code flag");
    if (h.XSize == 0) fail("the FONTX2 font's width is 0.");
    if (h.YSize == 0) fail("the FONTX2 font's height is 0.");
    h.glyph_bytes = (std::uint64_t(h.XSize) + 7) / 8 * h.YSize;
    if (flag == 0) {
        h.codes = FontxCodes::single_byte;
        h.glyphs_pos = single_byte_header_bytes;
        return h;
    }
    if (flag != 1)
        fail("the FONTX2 code flag is %u, neither 0 (single-byte codes) nor 1 (double-byte).", unsigned(flag));
    require_bytes(font, 0, block_table_pos, "the FONTX2 header");
    h.declared_count = read_u8(font, 17, "block count");
    const std::uint64_t count = read_block_count(font, h.declared_count, h.glyph_bytes);
    if (bytes_after(font, block_table_pos) < block_bytes * count)
        fail("the FONTX2 block table of %u blocks lies outside the file.", h.declared_count);
    h.blocks.reserve(static_cast<std::size_t>(count));
    h.codes = FontxCodes::shift_jis;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t pos = block_table_pos + block_bytes * i;
        const FontxBlock b{read_u16le(font, pos, "FONTX2 block start"), read_u16le(font, pos + 2, "FONTX2 block end")};
        if (b.start < first_shift_jis_code) h.codes = FontxCodes::unicode;
        h.blocks.push_back(b);
    }
    h.glyphs_pos = block_table_pos + block_bytes * count;
    return h;
}

void check_fontx_glyphs(const FontImage& font, const FontxHeader& h)
{
    std::uint64_t count = h.codes == FontxCodes::single_byte ? 256 : 0;
    for (std::size_t i = 0; i < h.blocks.size(); ++i) {
        const FontxBlock& b = h.blocks[i];
        if (b.start > b.end)
            fail("FONTX2 block %llu of %llu starts at 0x%04X, past its end 0x%04X.",
                 static_cast<unsigned long long>(i + 1), static_cast<unsigned long long>(h.blocks.size()),
                 unsigned(b.start), unsigned(b.end));
        count += std::uint64_t(b.end - b.start) + 1;
    }
    if (bytes_after(font, h.glyphs_pos) / h.glyph_bytes < count)
        fail("the FONTX2 font's %llu glyphs of %llu bytes from byte %llu lie outside the file.",
             static_cast<unsigned long long>(count), static_cast<unsigned long long>(h.glyph_bytes),
             static_cast<unsigned long long>(h.glyphs_pos));
}
