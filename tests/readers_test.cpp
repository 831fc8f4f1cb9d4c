/*
 * Checks the bounds and the byte order of the functions that read numbers and byte ranges from a
 * font. A table of cases goes through read_with, which picks the reader, and failure_of turns the
 * outcome into text to compare. The separate tests below cover spans, an empty file, the wording
 * of messages, and signs. Most of the positions and counts lie at the edge of the data or where
 * 32-bit or 64-bit arithmetic would wrap.
 */
#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "font_image.h"
#include "support/fail_throws.h"
#include "support/font_image_of.h"

namespace {

enum class Reader { u8, i8, u16, u32, bytes };

// One read from the eight-byte font. A case expects either a value or a failure message; value is
// ignored when failure is set.
struct ReaderCase {
    const char* name;
    Reader reader;
    std::uint64_t pos;
    std::uint64_t count;       // for require_bytes only
    std::string failure;       // empty when the read succeeds
    std::int64_t value;        // what a successful read gives
};

// Makes a failing case show its name instead of a dump of its bytes.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

// Eight bytes whose every position is told apart by its value.
FontImage eight_bytes() { return font_image({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}); }

// Positions and counts that would fall back inside a small file if they were cut to 32 bits or if
// a sum wrapped.
constexpr std::uint64_t max32 = 0xFFFFFFFFu;
constexpr std::uint64_t max64 = ~std::uint64_t(0);
constexpr std::uint64_t two_to_32 = std::uint64_t(1) << 32;

// Gives every reader one result type. 64 signed bits hold both -17 from an i8 and 0x89ABCDEF from
// a u32 unchanged. require_bytes yields no value, so its cases expect 0.
std::int64_t read_with(Reader reader, const FontImage& font, std::uint64_t pos, std::uint64_t count)
{
    switch (reader) {
    case Reader::u8: return read_u8(font, pos, "field");
    case Reader::i8: return read_i8(font, pos, "field");
    case Reader::u16: return read_u16(font, pos, "field");
    case Reader::u32: return read_u32(font, pos, "field");
    case Reader::bytes: require_bytes(font, pos, count, "field"); return 0;
    }
    return 0;
}

class ReaderBounds : public ::testing::TestWithParam<ReaderCase> {};

// The lambda stores the value only if the read returns, so the value is compared only in cases
// that expect success.
TEST_P(ReaderBounds, ReadsInsideAndFailsOutside)
{
    const ReaderCase& c = GetParam();
    const FontImage font = eight_bytes();
    std::int64_t value = 0;
    const std::string failure = failure_of([&] { value = read_with(c.reader, font, c.pos, c.count); });
    if (c.failure.empty()) {
        EXPECT_EQ(failure, "(no failure)");
        EXPECT_EQ(value, c.value);
    } else {
        EXPECT_EQ(failure, c.failure);
    }
}

// Begins with the field name that read_with passes to each reader.
const std::string outside = "field lies outside the file.";

// The font has 8 bytes, so position 7 is the last and 8 is the size. two_to_32 + 7 would become
// the valid position 7 in 32 bits. max64 - 2 plus the 4 bytes of a u32 wraps to 1, and position 1
// plus max64 bytes wraps to 0. Zero bytes may be asked for at 8 but not at 9. The i8 at 7 is 0xEF,
// and 239 - 256 = -17.
INSTANTIATE_TEST_SUITE_P(
    EightByteFont, ReaderBounds,
    ::testing::Values(
        ReaderCase{"U8AtFirstByte", Reader::u8, 0, 0, "", 0x01},
        ReaderCase{"U8AtLastByte", Reader::u8, 7, 0, "", 0xEF},
        ReaderCase{"U8AtSize", Reader::u8, 8, 0, outside, 0},
        ReaderCase{"U8At2To32Minus1", Reader::u8, max32, 0, outside, 0},
        ReaderCase{"U8AtSizePlus2To32", Reader::u8, two_to_32 + 7, 0, outside, 0},
        ReaderCase{"U8At2To64Minus1", Reader::u8, max64, 0, outside, 0},
        ReaderCase{"I8AtFirstByte", Reader::i8, 0, 0, "", 1},
        ReaderCase{"I8AtLastByte", Reader::i8, 7, 0, "", -17},
        ReaderCase{"I8AtSize", Reader::i8, 8, 0, outside, 0},
        ReaderCase{"I8At2To64Minus1", Reader::i8, max64, 0, outside, 0},
        ReaderCase{"U16AtFirstByte", Reader::u16, 0, 0, "", 0x0123},
        ReaderCase{"U16AtOddPos", Reader::u16, 3, 0, "", 0x6789},
        ReaderCase{"U16EndingAtLastByte", Reader::u16, 6, 0, "", 0xCDEF},
        ReaderCase{"U16AtLastByte", Reader::u16, 7, 0, outside, 0},
        ReaderCase{"U16AtSize", Reader::u16, 8, 0, outside, 0},
        ReaderCase{"U16At2To32Minus1", Reader::u16, max32, 0, outside, 0},
        // pos + 2 wraps to 1 in 64 bits.
        ReaderCase{"U16At2To64Minus1", Reader::u16, max64, 0, outside, 0},
        ReaderCase{"U32AtFirstByte", Reader::u32, 0, 0, "", 0x01234567},
        ReaderCase{"U32EndingAtLastByte", Reader::u32, 4, 0, "", 0x89ABCDEF},
        ReaderCase{"U32OneBytePastEnd", Reader::u32, 5, 0, outside, 0},
        ReaderCase{"U32AtSize", Reader::u32, 8, 0, outside, 0},
        ReaderCase{"U32At2To32Minus1", Reader::u32, max32, 0, outside, 0},
        ReaderCase{"U32At2To32", Reader::u32, two_to_32, 0, outside, 0},
        ReaderCase{"U32At2To64Minus3", Reader::u32, max64 - 2, 0, outside, 0},
        ReaderCase{"BytesWholeFile", Reader::bytes, 0, 8, "", 0},
        ReaderCase{"BytesNoneAtSize", Reader::bytes, 8, 0, "", 0},
        ReaderCase{"BytesNonePastSize", Reader::bytes, 9, 0, outside, 0},
        ReaderCase{"BytesOneMoreThanFile", Reader::bytes, 0, 9, outside, 0},
        ReaderCase{"BytesLastOne", Reader::bytes, 7, 1, "", 0},
        ReaderCase{"BytesTwoAtLastByte", Reader::bytes, 7, 2, outside, 0},
        // 0x20000001 records of 8 bytes: 2^32 + 8 bytes, which is 8 in 32 bits.
        ReaderCase{"BytesCountPast2To32", Reader::bytes, 0, std::uint64_t(0x20000001) * 8, outside, 0},
        ReaderCase{"BytesCount2To64Minus1", Reader::bytes, 1, max64, outside, 0},
        ReaderCase{"BytesAt2To64Minus1", Reader::bytes, max64, 1, outside, 0},
        ReaderCase{"BytesAt2To32PlusOne", Reader::bytes, two_to_32 + 1, 1, outside, 0}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

TEST(Readers, SpanHoldsExactlyTheCheckedBytes)
{
    const FontImage font = eight_bytes();
    const auto tail = read_span(font, 6, 2, "glyph bitmap");
    // ASSERT, because the lines below index into the span.
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[0], 0xCD);
    EXPECT_EQ(tail[1], 0xEF);
    // An empty span may start right at the end of the file.
    EXPECT_EQ(read_span(font, 8, 0, "glyph bitmap").size(), 0u);
    EXPECT_EQ(failure_of([&] { read_span(font, 7, 2, "glyph bitmap"); }), "glyph bitmap lies outside the file.");
    // Position 1 plus this count wraps to 0 in 64 bits, which a check on the plain sum would
    // accept.
    EXPECT_EQ(failure_of([&] { read_span(font, 1, max64, "glyph bitmap"); }),
              "glyph bitmap lies outside the file.");
    // Cut to 32 bits this count is 8, exactly the size of the file.
    EXPECT_EQ(failure_of([&] { read_span(font, 0, two_to_32 + 8, "glyph bitmap"); }),
              "glyph bitmap lies outside the file.");
}

// In an empty file position 0 is already the end, so a request for no bytes passes while a request
// for one fails.
TEST(Readers, EmptyFileHasNoByteButRoomForNone)
{
    const FontImage empty;
    EXPECT_EQ(failure_of([&] { read_u8(empty, 0, "sfnt version"); }), "sfnt version lies outside the file.");
    EXPECT_EQ(failure_of([&] { require_bytes(empty, 0, 0, "table directory"); }), "(no failure)");
    EXPECT_EQ(failure_of([&] { require_bytes(empty, 0, 1, "table directory"); }),
              "table directory lies outside the file.");
}

TEST(Readers, MessageNamesTheField)
{
    // Three bytes are one short of a u32, and the other two reads start past the end.
    const FontImage font = font_image({0x00, 0x01, 0x00});
    EXPECT_EQ(failure_of([&] { read_u32(font, 0, "sfnt version"); }), "sfnt version lies outside the file.");
    EXPECT_EQ(failure_of([&] { read_u16(font, 4, "numTables"); }), "numTables lies outside the file.");
    // The cast makes the product 64 bits wide, like the count it is passed as.
    EXPECT_EQ(failure_of([&] { require_bytes(font, 8, std::uint64_t(0x10000) * 8, "indexSubTableArray"); }),
              "indexSubTableArray lies outside the file.");
}

TEST(Readers, I8SignExtends)
{
    const FontImage font = font_image({0x00, 0x01, 0x7F, 0x80, 0x81, 0xFE, 0xFF});
    // The bytes lie around the sign change: 0x7F stays 127, while 0x80 becomes 128 - 256 = -128.
    const int expected[] = {0, 1, 127, -128, -127, -2, -1};
    for (int i = 0; i < 7; ++i) {
        // Converting to int makes a mismatch print as a number rather than a character.
        EXPECT_EQ(int(read_i8(font, i, "minAfterBL")), expected[i]) << "byte " << i;
        // The same byte read as u8 must stay unsigned, so 0xFF is -1 above and 255 here.
        EXPECT_EQ(int(read_u8(font, i, "widthMax")), int(font.bytes[i])) << "byte " << i;
    }
}

// High bits set in every byte: a signed promotion of the first byte would
// spread ones into the value.
TEST(Readers, BigEndianWithHighBitsSet)
{
    const FontImage font = font_image({0xFE, 0xDC, 0xBA, 0x98, 0x80, 0x00, 0x00, 0x01});
    EXPECT_EQ(read_u16(font, 0, "f"), 0xFEDCu);
    EXPECT_EQ(read_u16(font, 1, "f"), 0xDCBAu);
    // The low byte is zero here, so swapped bytes would give 0x0080.
    EXPECT_EQ(read_u16(font, 4, "f"), 0x8000u);
    EXPECT_EQ(read_u32(font, 0, "f"), 0xFEDCBA98u);
    // Starts at an odd position, so the read must not depend on alignment.
    EXPECT_EQ(read_u32(font, 3, "f"), 0x98800000u);
    EXPECT_EQ(read_u32(font, 4, "f"), 0x80000001u);
    // Read as signed, 0x80000001 is 2147483649 - 4294967296 = -2147483647.
    EXPECT_EQ(std::int32_t(read_u32(font, 4, "numSizes")), std::int32_t(-2147483647));
}

}  // namespace
