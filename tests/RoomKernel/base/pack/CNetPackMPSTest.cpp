/*
 * Checks a framer that wraps a body as 03, a two-byte big-endian total length, 00 00, the body and
 * a closing 07, six bytes more than the body. Pack and Unpack take the room by pointer and
 * overwrite it on success with the number of bytes produced. Unpack also reports how much input
 * the frame used, so a caller can step to the next frame. Negative results are errors, while 0
 * from Unpack means that more bytes are needed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RoomKernel/base/pack/CNetPack.h"
#include "localservice/common/Bytes.h"

namespace {

// The cast wraps at 256, so a long body also holds the frame markers: i = 195 gives 0x103, stored
// as 03, and i = 199 gives 07. The end of a large frame must therefore come from its length, not
// from a search for 07.
ls::Bytes Body(size_t n) {
    ls::Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(0x40 + i);
    return b;
}

TEST(CNetPackMPS, TwentyByteBodyPacksWithItsBigEndianLength) {
    CNetPackMPS framer;
    const ls::Bytes body = Body(20);
    char out[64];
    int capacity = sizeof out;
    ASSERT_EQ(framer.Pack(reinterpret_cast<const char*>(body.data()), 20, out, &capacity), 26);
    EXPECT_EQ(capacity, 26);
    // 03 | 00 1a | 00 00 | body | 07
    const ls::Bytes expected =
        ls::Writer().raw(ls::unhex("03 | 00 1a | 00 00")).raw(body).raw(ls::unhex("07")).take();
    EXPECT_EQ(ls::hex(reinterpret_cast<uint8_t*>(out), 26), ls::hex(expected));
    EXPECT_EQ(framer.HeaderLength(), 13);
    EXPECT_EQ(framer.CheckPack(), 1);
}

struct MpsPackCase {
    const char* name;
    int length;
    int room;
    int result;
};

class MpsPack : public ::testing::TestWithParam<MpsPackCase> {};

TEST_P(MpsPack, ResultFollowsLengthAndRoom) {
    const auto& c = GetParam();
    CNetPackMPS framer;
    // A negative length must not reach the size_t parameter, where -1 would become a huge
    // allocation.
    const ls::Bytes body = Body(c.length > 0 ? static_cast<size_t>(c.length) : 0);
    std::vector<char> out(static_cast<size_t>(c.room) + 1);
    int capacity = c.room;
    EXPECT_EQ(
        framer.Pack(reinterpret_cast<const char*>(body.data()), c.length, out.data(), &capacity),
        c.result);
}

// Room is measured against the whole frame: 20 body bytes need 26, so 25 is refused though the
// body alone would fit.
INSTANTIATE_TEST_SUITE_P(Cases, MpsPack,
                         ::testing::Values(MpsPackCase{"Empty", 0, 6, 6},
                                           MpsPackCase{"Largest", 2560, 2566, 2566},
                                           MpsPackCase{"AboveLimit", 2561, 4000, -1},
                                           MpsPackCase{"RoomBelowBody", 20, 19, -1},
                                           MpsPackCase{"RoomBelowFrame", 20, 25, -1},
                                           MpsPackCase{"NegativeLength", -1, 64, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MpsUnpackCase {
    const char* name;
    std::string input;  // hex
    int room;
    int result;
    std::string body;  // hex, when result is 1
    int consumed;
};

class MpsUnpack : public ::testing::TestWithParam<MpsUnpackCase> {};

TEST_P(MpsUnpack, TakesOneFrameOrReportsWhy) {
    const auto& c = GetParam();
    CNetPackMPS framer;
    const ls::Bytes in = ls::unhex(c.input);
    std::vector<char> out(static_cast<size_t>(std::max(c.room, 1)));
    int room = c.room;
    // The -1 marks consumed as untouched, so the else branch can check that a result other than 1
    // leaves it alone.
    int consumed = -1;
    EXPECT_EQ(framer.Unpack(reinterpret_cast<const char*>(in.data()), static_cast<int>(in.size()),
                            out.data(), &room, &consumed),
              c.result);
    if (c.result == 1) {
        EXPECT_EQ(ls::hex(reinterpret_cast<uint8_t*>(out.data()), static_cast<size_t>(room)),
                  ls::hex(ls::unhex(c.body)));
        EXPECT_EQ(consumed, c.consumed);
    } else {
        EXPECT_EQ(consumed, -1);
    }
}

// The length is judged as soon as three bytes are there: 03 00 05 gives -4, not 0, because no
// frame is shorter than 6 and more input could not help. The body limit holds apart from the room,
// as 2561 fails even with a room of 4000.
INSTANTIATE_TEST_SUITE_P(
    Cases, MpsUnpack,
    ::testing::Values(
        MpsUnpackCase{"Complete", "03 00 09 00 00 aa bb cc 07", 2560, 1, "aa bb cc", 9},
        MpsUnpackCase{"EmptyBody", "03 00 06 00 00 07", 2560, 1, "", 6},
        MpsUnpackCase{"NextFrameBehind", "03 00 07 00 00 aa 07 03 00", 2560, 1, "aa", 7},
        MpsUnpackCase{"NoBytes", "", 2560, 0, "", 0},
        MpsUnpackCase{"OneByte", "03", 2560, 0, "", 0},
        MpsUnpackCase{"Incomplete", "03 00 09 00 00 aa bb", 2560, 0, "", 0},
        MpsUnpackCase{"BadStart", "04 00 09 00 00 aa bb cc 07", 2560, -3, "", 0},
        MpsUnpackCase{"BadEnd", "03 00 09 00 00 aa bb cc 08", 2560, -5, "", 0},
        MpsUnpackCase{"LengthFiveRejectedAtOnce", "03 00 05", 2560, -4, "", 0},
        MpsUnpackCase{"LengthZero", "03 00 00 00 00", 2560, -4, "", 0},
        MpsUnpackCase{"LengthAboveLimit", "03 0a 07", 4000, -4, "", 0},  // 2567: body 2561
        MpsUnpackCase{"LengthAboveRoom", "03 00 09 00 00 aa bb cc 07", 2, -4, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CNetPackMPS, LargestFrameUnpacks) {
    CNetPackMPS framer;
    const ls::Bytes body = Body(2560);
    std::vector<char> frame(2566);
    int capacity = 2566;
    ASSERT_EQ(
        framer.Pack(reinterpret_cast<const char*>(body.data()), 2560, frame.data(), &capacity),
        2566);
    EXPECT_EQ(ls::hex(reinterpret_cast<uint8_t*>(frame.data()), 3), "03 0a 06");
    std::vector<char> out(2560);
    int room = 2560;
    int consumed = 0;
    EXPECT_EQ(framer.Unpack(frame.data(), 2566, out.data(), &room, &consumed), 1);
    EXPECT_EQ(room, 2560);
    EXPECT_EQ(consumed, 2566);
}

}  // namespace
