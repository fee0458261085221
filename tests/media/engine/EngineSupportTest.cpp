/*
 * Checks the helpers the media engine rests on: wrapping millisecond stamps, timeval subtraction,
 * a linked list of pointers, a byte buffer of limited capacity, and what the AAC codec gives
 * without input. Each test builds its own objects. Only the codec test reads a fixture, and its
 * calls depend on their order: parameters, then opening, then one real frame before a quiet one
 * can be produced.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "media/engine/codecs/CAACCodec.h"
#include "media/engine/common/CPtrList.h"
#include "media/engine/common/CStreamBuffer.h"
#include "media/engine/common/EngineClock.h"
#include "tests/media/engine/MediaFixtures.h"

namespace {

// diff is a minus b modulo 2^32, read as signed: 0x10 - 0xFFFFFFF0 gives 0x20. In each row
// atOrBefore is true exactly when diff is zero or negative.
struct WrapCase {
    uint32_t a, b;
    int32_t diff;
    bool atOrBefore;
};

class TimestampWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(TimestampWrap, ComparesAcrossThe32BitWrap) {
    const WrapCase& c = GetParam();
    EXPECT_EQ(media::MsDiff(c.a, c.b), c.diff);
    EXPECT_EQ(media::TimestampAtOrBefore(c.a, c.b), c.atOrBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimestampWrap,
                         ::testing::Values(WrapCase{1000, 1000, 0, true},
                                           WrapCase{999, 1000, -1, true},
                                           WrapCase{1001, 1000, 1, false},
                                           // a just after the wrap is later than b just before it
                                           WrapCase{0x00000010u, 0xFFFFFFF0u, 0x20, false},
                                           WrapCase{0xFFFFFFF0u, 0x00000010u, -0x20, true},
                                           WrapCase{0x00000000u, 0xFFFFFFFFu, 1, false}));

TEST(EngineClock, MillisecondsWrapWithTheClock) {
    // Starts at 0xFFFFFFFA; ten milliseconds later the low 32 bits are 4, so the raw stamp is
    // smaller while the signed difference is still 10.
    platform::ManualClock clock(int64_t(0xFFFFFFFFu) - 5);
    const uint32_t before = media::MsNow(clock);
    clock.advance(10);
    EXPECT_LT(media::MsNow(clock), before);
    EXPECT_EQ(media::MsDiff(media::MsNow(clock), before), 10);
}

TEST(EngineClock, TimevalDifferenceBorrows) {
    // 200 - 900000 microseconds is negative, so a second is borrowed: 1000200 - 900000 = 100200,
    // and 10 - 8 - 1 = 1 second.
    const timeval a{10, 200}, b{8, 900000};
    const timeval d = media::TimevalDiff(a, b);
    EXPECT_EQ(d.tv_sec, 1);
    EXPECT_EQ(d.tv_usec, 100200);
    const timeval e = media::TimevalDiff(timeval{5, 700}, timeval{2, 300});
    EXPECT_EQ(e.tv_sec, 3);
    EXPECT_EQ(e.tv_usec, 400);
}

TEST(PtrList, PushPopUnlinkAndClear) {
    CPtrList list;
    int a = 1, b = 2, c = 3;
    CPtrList::Node* na = list.PushBack(&a);
    CPtrList::Node* nb = list.PushBack(&b);
    list.PushBack(&c);
    EXPECT_EQ(list.Count(), 3);
    list.Unlink(nb);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(na->next->value, &c);
    EXPECT_EQ(list.PopFront(), &a);
    EXPECT_EQ(list.PopFront(), &c);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Head(), nullptr);
    EXPECT_EQ(list.Tail(), nullptr);
    EXPECT_EQ(list.PopFront(), nullptr);
    list.PushBack(&a);
    list.Clear();
    EXPECT_EQ(list.Head(), nullptr);
}

TEST(StreamBuffer, AppendsWithinItsCapacity) {
    CStreamBuffer buffer(8);
    EXPECT_EQ(buffer.Append("abcde", 5), 1);
    EXPECT_EQ(buffer.Append("xyzw", 4), 0);  // would not fit
    // An append is all or nothing: 5 + 4 would pass 8, so the count stays at 5.
    EXPECT_EQ(buffer.Filled(), 5u);
    buffer.Consume(2);
    EXPECT_EQ(std::memcmp(buffer.Data(), "cde", 3), 0);
    // Consuming more than is held empties the buffer instead of wrapping the unsigned count.
    buffer.Consume(100);
    EXPECT_EQ(buffer.Filled(), 0u);
}

TEST(AACCodec, DecodingWithoutInputGivesAQuietFrame) {
    using namespace mediatest;
    const auto adts = splitAdts(readFixture("aac_48000.aac"));
    CAACCodec codec;
    codec.SetParameters(320, 48000, 2, 16);
    ASSERT_EQ(codec.Open(CCodec::kDecoder), 1);
    Bytes pcm(44100, 0x55);
    int length = 0;
    // Nothing heard yet: nothing to size a quiet frame by.
    EXPECT_EQ(codec.Decode(nullptr, 0, pcm.data(), int(pcm.size()), &length, 0), 0);
    const Bytes au = lgFrame(adtsPayload(adts[3]));
    ASSERT_EQ(codec.Decode(au.data(), int(au.size()), pcm.data(), int(pcm.size()), &length, 1), 1);
    // 1024 samples for each of 2 channels at 2 bytes. The quiet frame below takes this length from
    // here.
    EXPECT_EQ(length, 4096);
    std::fill(pcm.begin(), pcm.end(), 0x55);
    ASSERT_EQ(codec.Decode(nullptr, 0, pcm.data(), int(pcm.size()), &length, 0), 1);
    EXPECT_EQ(length, 4096);
    for (int i = 0; i < length; ++i) ASSERT_EQ(pcm[size_t(i)], 0);
    EXPECT_EQ(pcm[4096], 0x55);
}

}  // namespace
