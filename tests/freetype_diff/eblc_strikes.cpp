/*
 * Reads a font's bitmap location table straight from its bytes, without FreeType, into one
 * StrikeInfo per strike. The table directory at sfnt is searched first, and the strike records are
 * then read from the offset it gives. That offset counts from the start of font, not from sfnt, so
 * a collection's member is read like a single font.
 */
#include "eblc_strikes.h"

#include <cstring>

#include "big_endian.h"

namespace {

std::uint64_t find_table(const std::vector<std::uint8_t>& font, const char* tag, const char* alternate,
                         std::uint64_t sfnt, bool first)
{
    const std::uint32_t numTables = be_u16(font, sfnt + 4, "numTables");
    for (std::uint32_t k = 0; k < numTables; ++k) {
        // The scan direction settles duplicates: with records 3 and 5 both matching, first gives
        // 3, otherwise 5. Neither tag outranks the other.
        const std::uint32_t i = first ? k : numTables - 1 - k;
        const std::uint64_t record = need_bytes(font, sfnt + 12 + 16 * std::uint64_t(i), 16, "table record");
        if (std::memcmp(&font[record], tag, 4) == 0 || std::memcmp(&font[record], alternate, 4) == 0)
            return be_u32(font, record + 8, "offset");
    }
    throw std::runtime_error(std::string("no ") + tag + " table");
}

}  // namespace

std::uint64_t find_last_table(const std::vector<std::uint8_t>& font, const char* tag, const char* alternate,
                              std::uint64_t sfnt)
{
    return find_table(font, tag, alternate, sfnt, false);
}

std::uint64_t find_first_table(const std::vector<std::uint8_t>& font, const char* tag, const char* alternate,
                               std::uint64_t sfnt)
{
    return find_table(font, tag, alternate, sfnt, true);
}

std::vector<StrikeInfo> read_eblc_strikes(const std::vector<std::uint8_t>& font, std::uint64_t sfnt)
{
    const std::uint64_t eblc = find_last_table(font, "EBLC", "bloc", sfnt);
    // numSizes is a signed count; zero or less lists no strikes.
    const auto numSizes = static_cast<std::int32_t>(be_u32(font, eblc + 4, "numSizes"));
    std::vector<StrikeInfo> strikes;
    for (std::int32_t k = 0; k < numSizes; ++k) {
        const std::uint64_t size = eblc + 8 + 48 * std::uint64_t(k);
        StrikeInfo s{};
        // Callers try this position first among FreeType's sizes.
        s.index = k;
        s.ascender = be_i8(font, size + 16, "ascender");
        s.descender = be_i8(font, size + 17, "descender");
        s.widthMax = be_u8(font, size + 18, "widthMax");
        s.maxBeforeBL = be_i8(font, size + 24, "maxBeforeBL");
        s.minAfterBL = be_i8(font, size + 25, "minAfterBL");
        s.ppemX = be_u8(font, size + 44, "ppemX");
        s.ppemY = be_u8(font, size + 45, "ppemY");
        const bool unset = s.maxBeforeBL == 0 && s.minAfterBL == 0;
        const int top = unset ? s.ascender : s.maxBeforeBL;
        s.line_bottom = unset ? s.descender : s.minAfterBL;
        // The mask keeps the height in 0 to 255. A top of 12 and bottom of -4 give 16; an inverted
        // pair such as 2 and 5 gives 253, which callers treat as too tall.
        s.cell_height = (top - s.line_bottom) & 0xFF;
        strikes.push_back(s);
    }
    return strikes;
}
