/*
 * Checks the CP932 lookups against a hand-written list of required results and, where iconv is
 * available, against the system's own converter. The tests reach the tables through table_unit,
 * where a negative lead picks the single-byte lookup, so one Code shape serves both kinds of code.
 * A result of -1 means the bytes form no code, for the tables and for the oracle alike. The lists
 * built for iconv fill unit with 0, since the expected value then comes from the oracle.
 */
#include "cells/cp932_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#if __has_include(<iconv.h>)
#include <iconv.h>

#include "support/shift_jis_oracle.h"
#define CP932_HAVE_ICONV 1
#endif

namespace {

struct Code {
    int lead;  // -1 for a single-byte code
    int byte;
    // Expected UTF-16 unit, or -1 where the bytes must be rejected.
    int unit;
};

const Code kRequired[] = {
    {-1, 0x00, 0x0000},
    {-1, 0x5C, 0x005C},
    {-1, 0x7E, 0x007E},
    {-1, 0x7F, 0x007F},
    {-1, 0xA1, 0xFF61},
    {-1, 0xDF, 0xFF9F},
    // Undefined in Microsoft's published table, though some decoders give C1 or private use.
    {-1, 0x80, -1},
    {-1, 0xA0, -1},
    {-1, 0xFD, -1},
    {-1, 0xFF, -1},
    // A lead byte on its own is not a code.
    {-1, 0x81, -1},
    {-1, 0x9F, -1},
    {-1, 0xE0, -1},
    {-1, 0xFC, -1},
    {0x81, 0x40, 0x3000},
    {0x81, 0x60, 0xFF5E},
    {0x82, 0xA0, 0x3042},
    {0x87, 0x40, 0x2460},  // NEC row 13
    {0xED, 0x40, 0x7E8A},  // NEC-selected IBM extensions
    {0xFA, 0x40, 0x2170},  // IBM extensions
    {0xFC, 0x4B, 0x9ED1},  // last assigned code
    {0xF0, 0x40, 0xE000},  // user-defined area
    {0xF9, 0xFC, 0xE757},
    {0x85, 0x40, -1},
    {0x81, 0xAD, -1},
    {0xFC, 0x4C, -1},
    // Trail bytes outside 0x40-0xFC, and 0x7F inside it.
    {0x81, 0x3F, -1},
    {0x81, 0x7F, -1},
    {0x81, 0xFD, -1},
    {0x88, 0x41, -1},
    // Bytes that cannot lead.
    {0x80, 0x40, -1},
    {0xA0, 0x40, -1},
    {0x41, 0x41, -1},
    {0xFD, 0x40, -1},
};

std::string describe(int lead, int byte)
{
    char text[16];
    if (lead < 0)
        std::snprintf(text, sizeof text, "%02X", byte);
    else
        std::snprintf(text, sizeof text, "%02X %02X", lead, byte);
    return text;
}

int table_unit(int lead, int byte)
{
    if (lead < 0) return cp932_single_to_utf16(static_cast<std::uint8_t>(byte));
    return cp932_double_to_utf16(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(byte));
}

TEST(Cp932Table, RequiredResults)
{
    for (const Code& code : kRequired)
        EXPECT_EQ(table_unit(code.lead, code.byte), code.unit) << describe(code.lead, code.byte);
}

TEST(Cp932Table, NonLeadBytesStartNoDoubleByteCode)
{
    // 31 + 29 lead values are skipped, which leaves 196 * 256 = 50176 pairs. ASSERT stops at the
    // first wrong one instead of printing thousands.
    for (int lead = 0; lead < 256; ++lead) {
        if ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) continue;
        for (int trail = 0; trail < 256; ++trail)
            ASSERT_EQ(table_unit(lead, trail), -1) << describe(lead, trail);
    }
}

#ifdef CP932_HAVE_ICONV

// Not a UTF-16 unit, so that output of the wrong length shows up as a mismatch.
constexpr int kNotOneUnit = -2;

std::string describe_unit(int unit)
{
    if (unit == -1) return "none";
    if (unit == kNotOneUnit) return "not one unit";
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unit);
    return text;
}

class Cp932Oracle {
public:
    // Naming the byte order keeps iconv from writing a byte order mark, which would make each
    // result two units long.
    Cp932Oracle() : cd_(iconv_open("UTF-16BE", "CP932")) {}
    ~Cp932Oracle()
    {
        if (ok()) iconv_close(cd_);
    }
    // A copy would share the descriptor and close it a second time.
    Cp932Oracle(const Cp932Oracle&) = delete;
    Cp932Oracle& operator=(const Cp932Oracle&) = delete;

    // iconv_open reports failure as -1 cast to iconv_t, not as a null pointer.
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    int unit(int lead, int byte)
    {
        char in[2];
        std::size_t in_left = 0;
        if (lead >= 0) in[in_left++] = static_cast<char>(lead);
        in[in_left++] = static_cast<char>(byte);
        // Room for four units, so a longer result is measured below instead of failing for lack of
        // space and passing as "no code".
        char out[8];
        std::size_t out_left = sizeof out;
        char* in_ptr = in;
        char* out_ptr = out;
        // Null buffers put the converter back in its initial state, so a code rejected earlier
        // cannot affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // A lead byte on its own fails here as incomplete input, which agrees with the table's -1.
        if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) return -1;
        if (in_left != 0) return -1;
        if (sizeof out - out_left != 2) return kNotOneUnit;
        // Bytes 30 42 become 0x3042. Without the unsigned casts a byte above 0x7F could be
        // sign-extended and spoil the result.
        return (static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1]);
    }

private:
    iconv_t cd_;
};

void compare_with_oracle(const std::vector<Code>& codes)
{
    Cp932Oracle oracle;
    // The skip returns from this function only, so callers must do nothing after calling it.
    if (!oracle.ok()) GTEST_SKIP() << "iconv has no CP932 converter on this system";

    int mismatches = 0;
    std::string first;
    for (const Code& code : codes) {
        const int expected = oracle.unit(code.lead, code.byte);
        const int actual = table_unit(code.lead, code.byte);
        if (expected == actual) continue;
        // All mismatches are counted, but only the first 20 are spelled out.
        if (++mismatches <= 20)
            first += "\n  " + describe(code.lead, code.byte) + ": iconv " + describe_unit(expected) + ", table " +
                     describe_unit(actual);
    }
    EXPECT_EQ(mismatches, 0) << "of " << codes.size() << " codes compared:" << first;
}

// The printable single bytes and every JIS X 0208 grid position as Shift_JIS.
std::vector<Code> jis_grid_and_printable_singles()
{
    std::vector<Code> codes;
    for (int byte = 0x20; byte <= 0x7F; ++byte) codes.push_back({-1, byte, 0});
    for (int byte = 0xA1; byte <= 0xDF; ++byte) codes.push_back({-1, byte, 0});
    for (int j1 = 0x21; j1 <= 0x7E; ++j1) {
        for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
            const auto [lead, trail] = shift_jis_of(j1, j2);
            codes.push_back({lead, trail, 0});
        }
    }
    return codes;
}

// Reaches what the grid misses: leads 0xF0-0xFC, C1 and high single bytes, and bad trails.
std::vector<Code> every_byte_and_lead_trail_pair()
{
    std::vector<Code> codes;
    for (int byte = 0; byte < 256; ++byte) codes.push_back({-1, byte, 0});
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0; trail < 256; ++trail) codes.push_back({lead, trail, 0});
    }
    return codes;
}

TEST(Cp932Table, MatchesIconvOnJisGrid)
{
    const auto codes = jis_grid_and_printable_singles();
    // 96 + 63 + 8836 = 8995 codes; a list built too short would otherwise pass unnoticed.
    ASSERT_EQ(codes.size(), 96u + 63u + 94u * 94u);
    compare_with_oracle(codes);
}

TEST(Cp932Table, MatchesIconvOnEveryLeadAndTrail)
{
    compare_with_oracle(every_byte_and_lead_trail_pair());
}

#else

TEST(Cp932Table, MatchesIconv)
{
    GTEST_SKIP() << "no iconv on this platform to compare against";
}

#endif

}  // namespace
