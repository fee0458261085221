/*
 * Checks the byte order loads and stores against one fixed pattern of eight bytes. The named
 * functions are tried at 16, 32 and 64 bits, then the LoadLe and StoreLe templates with signed,
 * floating-point and enum types. Expected values are written out by hand, so a load and a store
 * that were wrong in the same way would still fail.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/foundation/ByteOrder.h"

namespace {

using namespace platform;

// The same eight bytes read both ways: 01 02 ... 08.
constexpr std::array<uint8_t, 8> kBytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

TEST(ByteOrder, LoadsReadTheirOrder) {
    EXPECT_EQ(LoadLe16(kBytes.data()), 0x0201);
    EXPECT_EQ(LoadLe32(kBytes.data()), 0x04030201u);
    EXPECT_EQ(LoadLe64(kBytes.data()), 0x0807060504030201ull);
    EXPECT_EQ(LoadBe16(kBytes.data()), 0x0102);
    EXPECT_EQ(LoadBe32(kBytes.data()), 0x01020304u);
}

// With the top bit of each byte set, a byte widened through a signed type would smear ones
// upwards. LoadLe16 must give 0xFFFF, not 0xFFFFFFFF.
TEST(ByteOrder, HighBytesDoNotSpillIntoTheSign) {
    const uint8_t ff[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(LoadLe16(ff), 0xFFFF);
    EXPECT_EQ(LoadBe32(ff), 0xFFFFFFFFu);
    EXPECT_EQ(LoadLe64(ff), ~0ull);
}

TEST(ByteOrder, StoresWriteWhatLoadsRead) {
    std::array<uint8_t, 8> out{};
    StoreLe16(out.data(), 0x0201);
    // Lands on bytes 2 to 5 as 03 04 05 06, which is why out[5] is 0x06.
    StoreLe32(out.data() + 2, 0x06050403u);
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[5], 0x06);
    StoreLe64(out.data(), 0x0807060504030201ull);
    EXPECT_EQ(out, kBytes);
    StoreBe16(out.data(), 0x0102);
    StoreBe32(out.data() + 2, 0x03040506u);
    // The big-endian stores cover bytes 0 to 5 only; 07 08 are left from StoreLe64, so the
    // comparison also catches a write past the end.
    EXPECT_EQ(out, kBytes);
}

// The records' scalars of every width and kind, as bytes on the wire.
enum class Kind8 : uint8_t { kSeven = 7 };
TEST(ByteOrder, ScalarsOfAnyKindGoLittleEndian) {
    std::array<uint8_t, 8> out{};
    StoreLe<int16_t>(out.data(), -2);  // fe ff
    EXPECT_EQ(out[0], 0xFE);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(LoadLe<int16_t>(out.data()), -2);
    StoreLe<int64_t>(out.data(), int64_t(0x0807060504030201));
    EXPECT_EQ(out, kBytes);
    EXPECT_EQ(LoadLe<uint32_t>(kBytes.data()), 0x04030201u);
    StoreLe(out.data(), 1.0f);  // 00 00 80 3f
    EXPECT_EQ(out[2], 0x80);
    EXPECT_EQ(out[3], 0x3F);
    EXPECT_EQ(LoadLe<float>(out.data()), 1.0f);
    StoreLe(out.data(), 0.5);  // 00 .. 00 e0 3f
    EXPECT_EQ(out[6], 0xE0);
    EXPECT_EQ(out[7], 0x3F);
    EXPECT_EQ(LoadLe<double>(out.data()), 0.5);
    StoreLe(out.data(), Kind8::kSeven);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(LoadLe<Kind8>(out.data()), Kind8::kSeven);
}

}  // namespace
