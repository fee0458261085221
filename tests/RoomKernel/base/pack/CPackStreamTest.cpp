/*
 * Checks a stream that moves values between variables and a flat byte buffer with the same calls
 * for both directions: a third constructor argument of 1 writes, 0 or none reads. Scalars are
 * little-endian, texts carry a 16-bit byte count and no terminator, and byte and raw fields carry
 * no count, so their length must come from elsewhere. The calls share one position, so reads must
 * follow the order of the writes. A value that does not fit is not copied, and the field calls
 * then answer -1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RoomKernel/base/pack/CPackStream.h"
#include "localservice/common/Bytes.h"

namespace {

std::string Hex(const char* p, int n) {
    return ls::hex(reinterpret_cast<const uint8_t*>(p), static_cast<size_t>(n));
}

std::vector<char> Chars(const ls::Bytes& b) {
    return std::vector<char>(b.begin(), b.end());
}

// The widths add up to 1 + 2 + 4 + 8 + 2 = 17, so no padding is put in to align the wider values.
TEST(CPackStream, ScalarsAreLittleEndianWithoutGaps) {
    char buf[32];
    CPackStream w(buf, sizeof buf, 1);
    uint8_t a = 0xAB;
    uint16_t b = 0x1234;
    uint32_t c = 0xDEADBEEF;
    int64_t d = -2;
    int16_t e = -3;
    w.Scalar(a);
    w.Scalar(b);
    w.Scalar(c);
    w.Scalar(d);
    w.Scalar(e);
    ASSERT_EQ(w.Position(), 17);
    // ab | 34 12 | ef be ad de | fe ff ff ff ff ff ff ff | fd ff
    EXPECT_EQ(Hex(buf, 17), ls::hex(ls::unhex("ab 3412 efbeadde feffffffffffffff fdff")));

    CPackStream r(buf, 17, 0);
    uint8_t a2 = 0;
    uint16_t b2 = 0;
    uint32_t c2 = 0;
    int64_t d2 = 0;
    int16_t e2 = 0;
    r.Scalar(a2);
    r.Scalar(b2);
    r.Scalar(c2);
    r.Scalar(d2);
    r.Scalar(e2);
    EXPECT_EQ(a2, a);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(c2, c);
    EXPECT_EQ(d2, d);
    EXPECT_EQ(e2, e);
    EXPECT_EQ(r.Position(), 17);
}

// A scalar that does not fit is skipped without ending the stream: after the 4-byte read fails, a
// 2-byte read still takes 01 02 as 0x0201. The 8-byte read then finds a single byte left and the
// position stays at 2.
TEST(CPackStream, ShortInputLeavesScalarsAtZeroAndDoesNotMove) {
    const auto in = Chars(ls::unhex("01 02 03"));
    CPackStream r(in.data(), static_cast<int>(in.size()));
    uint32_t wide = 0;
    r.Scalar(wide);  // 4 bytes do not fit in 3
    EXPECT_EQ(wide, 0u);
    EXPECT_EQ(r.Position(), 0);
    uint16_t narrow = 0;
    r.Scalar(narrow);
    EXPECT_EQ(narrow, 0x0201);
    int64_t big = 0;
    r.Scalar(big);
    EXPECT_EQ(big, 0);
    EXPECT_EQ(r.Position(), 2);
}

// Writing texts: capacity 8, so at most 7 bytes.
struct TextWriteCase {
    const char* name;
    std::string text;  // placed into the array (not terminated when it fills it)
    int capacity;
    int room;  // output room
    int result;
    std::string wire;  // hex of what was written ("" when nothing)
};

class TextWrite : public ::testing::TestWithParam<TextWriteCase> {};

TEST_P(TextWrite, PacksOrWritesNothing) {
    const auto& c = GetParam();
    char array[16];
    // memcpy brings no terminator along, so the zero fill supplies it; the longest case, 11
    // characters, still ends inside the 16 bytes.
    std::memset(array, 0, sizeof array);
    std::memcpy(array, c.text.data(), c.text.size());
    char buf[32];
    // 0xEE tells an untouched byte from a written count of zero, whose first byte would be 00.
    std::memset(buf, 0xEE, sizeof buf);
    CPackStream w(buf, c.room, 1);
    EXPECT_EQ(w.TextField(array, c.capacity), c.result);
    const ls::Bytes wire = ls::unhex(c.wire);
    EXPECT_EQ(w.Position(), static_cast<int>(wire.size()));
    EXPECT_EQ(Hex(buf, w.Position()), ls::hex(wire));
    if (c.result < 0) {
        EXPECT_EQ(static_cast<unsigned char>(buf[0]), 0xEE) << "wrote on failure";
    }
}

// A text needs its terminator inside the capacity, so eight letters in an array of 8 are refused
// rather than cut. Count and bytes go out together or not at all: "abc" needs 2 + 3 = 5 bytes, and
// with a room of 4 not even the count is written.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextWrite,
    ::testing::Values(TextWriteCase{"AtCapMinusOne", "abcdefg", 8, 32, 1,
                                    "07 00 61 62 63 64 65 66 67"},
                      TextWriteCase{"AtCap", "abcdefgh", 8, 32, -1, ""},
                      TextWriteCase{"LongerThanCap", "abcdefghijk", 8, 32, -1, ""},
                      TextWriteCase{"Empty", "", 8, 32, 1, "00 00"},
                      TextWriteCase{"NoRoomForBytes", "abc", 8, 4, -1, ""},
                      TextWriteCase{"ExactRoom", "abc", 8, 5, 1, "03 00 61 62 63"},
                      TextWriteCase{"NoRoomForCount", "", 8, 1, -1, ""},
                      TextWriteCase{"ZeroCapacity", "", 0, 32, -1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextReadCase {
    const char* name;
    std::string input;  // hex
    int capacity;
    int result;
    std::string text;  // what the array holds after ("" = untouched, zero-filled)
    int position;
};

class TextRead : public ::testing::TestWithParam<TextReadCase> {};

TEST_P(TextRead, ReadsOrLeavesEmpty) {
    const auto& c = GetParam();
    const auto in = Chars(ls::unhex(c.input));
    char array[16];
    std::memset(array, 0, sizeof array);
    CPackStream r(in.data(), static_cast<int>(in.size()));
    EXPECT_EQ(r.TextField(array, c.capacity), c.result);
    EXPECT_EQ(std::string(array), c.text);
    EXPECT_EQ(r.Position(), c.position);
}

// A count is refused when it leaves no byte for the terminator (8 with capacity 8) or asks for
// more than is left (5 with two bytes). By then the count itself has been taken, so the position
// is 2; a lone input byte is too short for a count and the position stays 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextRead,
    ::testing::Values(TextReadCase{"Fits", "03 00 61 62 63 ff", 8, 1, "abc", 5},
                      TextReadCase{"AtCapMinusOne", "07 00 61 62 63 64 65 66 67", 8, 1, "abcdefg",
                                   9},
                      TextReadCase{"AtCap", "08 00 61 62 63 64 65 66 67 68", 8, -1, "", 2},
                      TextReadCase{"CountFFFF", "ff ff 61 62", 8, -1, "", 2},
                      TextReadCase{"RunsPastTheEnd", "05 00 61 62", 8, -1, "", 2},
                      TextReadCase{"Empty", "00 00", 8, 1, "", 2},
                      TextReadCase{"NoCount", "05", 8, -1, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The count 9 is consumed but its text is not, so the two bytes meant as text become the next
// scalar: 34 12 reads as 0x1234.
TEST(CPackStream, AfterABadTextReadingGoesOnFromTheTextsBytes) {
    const auto in = Chars(ls::unhex("09 00 34 12"));
    CPackStream r(in.data(), static_cast<int>(in.size()));
    char text[8] = {};
    uint16_t next = 0;
    EXPECT_EQ(r.TextField(text, sizeof text), -1);
    r.Scalar(next);
    EXPECT_EQ(next, 0x1234);
}

// Unlike a text, a byte field may fill its array completely, since no terminator is needed.
TEST(CPackStream, ByteFieldOfExactlyItsCapacityFillsTheArray) {
    const auto in = Chars(ls::unhex("01 02 03 04 05"));
    CPackStream r(in.data(), static_cast<int>(in.size()));
    unsigned char array[4] = {};
    EXPECT_EQ(r.BytesField(array, 4, sizeof array), 1);
    EXPECT_EQ(ls::hex(array, 4), ls::hex(ls::unhex("01 02 03 04")));
    EXPECT_EQ(r.Position(), 4);
    EXPECT_EQ(r.BytesField(array, 2, sizeof array), -1);  // only one byte left
    EXPECT_EQ(r.Position(), 4);
    EXPECT_EQ(r.BytesField(array, 5, sizeof array), -1);  // above the capacity
    EXPECT_EQ(r.BytesField(array, -1, sizeof array), -1);
    EXPECT_EQ(r.Position(), 4);
}

TEST(CPackStream, ByteFieldWritesItsBytesAndRefusesAboveCapacity) {
    char buf[8];
    CPackStream w(buf, sizeof buf, 1);
    char data[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_EQ(w.BytesField(data, 6, 4), -1);
    EXPECT_EQ(w.Position(), 0);
    EXPECT_EQ(w.BytesField(data, 6, 6), 1);
    EXPECT_EQ(w.BytesField(data, 3, 6), -1);  // room for 2 only
    EXPECT_EQ(w.Position(), 6);
    EXPECT_EQ(std::string(buf, 6), "abcdef");
}

TEST(CPackStream, RawLengthsThatWouldWrapAreRefused) {
    const auto in = Chars(ls::unhex("01 02 03 04 05 06 07 08"));
    CPackStream r(in.data(), static_cast<int>(in.size()));
    char out[8];
    uint16_t skip = 0;
    // Moves the position to 2 so that a sum can wrap: 2 + 0xFFFFFFFE is 0 in 32 bits, which would
    // pass a plain check against the size 8.
    r.Scalar(skip);
    // A u32 length from the wire near 2^32: position + n must not wrap.
    const uint32_t nearWrap = 0xFFFFFFFEu;
    EXPECT_EQ(r.RawField(out, nearWrap), -1);
    EXPECT_EQ(r.RawField(out, 0x7FFFFFFF), -1);
    EXPECT_EQ(r.RawField(out, -2), -1);
    EXPECT_EQ(r.RawField(out, 7), -1);
    EXPECT_EQ(r.Position(), 2);
    EXPECT_EQ(r.RawField(out, 6), 1);
    EXPECT_EQ(Hex(out, 6), ls::hex(ls::unhex("03 04 05 06 07 08")));
    EXPECT_EQ(r.Position(), 8);
    EXPECT_EQ(r.RawField(out, 0), 1);
}

// The null pointer outweighs the stated size of 100, and reads behave as on empty input.
TEST(CPackStream, NullBufferReadsNothing) {
    CPackStream r(nullptr, 100, 0);
    uint32_t v = 0;
    r.Scalar(v);
    char text[4] = {};
    EXPECT_EQ(r.TextField(text, 4), -1);
    EXPECT_EQ(r.Position(), 0);
}

}  // namespace
