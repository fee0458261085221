/*
 * Checks the conversion of two float channels into interleaved signed 16-bit stereo. A table fixes
 * what FloatToS16 gives for single samples; InterleaveStereoS16 is then held to that function for
 * whole blocks. Both tests write one byte into a buffer filled with 0xAA, which makes the output
 * unaligned and shows writes outside it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/engine/codecs/PcmInterleave.h"

namespace {

// Full scale 1.0 is 32768 steps: 0.999 gives 32735.2, rounded to 32735. Results are limited to
// -32768 and 32767.
struct SampleCase {
    float in;
    int16_t out;
};

class FloatToS16Cases : public ::testing::TestWithParam<SampleCase> {};

// Every value through the vector path (at each of the eight places) and the
// scalar one gives the same result.
TEST_P(FloatToS16Cases, VectorAndScalarAgree) {
    const SampleCase c = GetParam();
    EXPECT_EQ(media::FloatToS16(c.in), c.out);
    for (int at = 0; at < 8; ++at) {
        std::vector<float> left(8, 0.0f), right(8, 0.0f);
        left[size_t(at)] = c.in;
        // The negated sample sits at the mirrored place, so swapped channels or places show: for
        // at = 2 the values land in got[4] and got[11].
        right[size_t(7 - at)] = -c.in;
        std::vector<uint8_t> out(8 * 4 + 1, 0xAA);
        media::InterleaveStereoS16(left.data(), right.data(), 8, out.data() + 1);  // unaligned
        int16_t got[16];
        std::memcpy(got, out.data() + 1, sizeof got);
        EXPECT_EQ(got[at * 2], c.out) << at;
        EXPECT_EQ(got[(7 - at) * 2 + 1], media::FloatToS16(-c.in)) << at;
        EXPECT_EQ(out[0], 0xAA);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, FloatToS16Cases,
    ::testing::Values(SampleCase{0.0f, 0}, SampleCase{0.5f / 32768, 0},  // ties to even
                      SampleCase{1.5f / 32768, 2}, SampleCase{2.5f / 32768, 2},
                      SampleCase{-2.5f / 32768, -2}, SampleCase{-0.5f, -16384},
                      SampleCase{1.0f, 32767}, SampleCase{-1.0f, -32768},  // limits
                      SampleCase{2.0f, 32767}, SampleCase{-3.0f, -32768}, SampleCase{1e30f, 32767},
                      SampleCase{-1e30f, -32768}, SampleCase{0.999f, 32735}));

// Lengths that are not a multiple of eight: the tail goes the scalar way and
// nothing is written past the end.
TEST(PcmInterleave, EveryLengthMatchesTheScalarConversion) {
    // Up to 19 covers an empty call, a tail alone, whole blocks of eight, and two blocks with a
    // tail of three.
    for (int n = 0; n <= 19; ++n) {
        SCOPED_TRACE(n);
        std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // i = 0 gives -50/49, just below -1.0, so the lower limit is met as well.
            left[size_t(i)] = float(i * 37 % 101 - 50) / 49.0f;
            right[size_t(i)] = float(i * 53 % 97 - 48) / 47.0f + 0.25f / 32768;
        }
        // One guard byte in front and two behind; for n = 0 the buffer is guards only.
        std::vector<uint8_t> out(size_t(n) * 4 + 3, 0xAA);
        media::InterleaveStereoS16(left.data(), right.data(), n, out.data() + 1);
        for (int i = 0; i < n; ++i) {
            int16_t pair[2];
            std::memcpy(pair, out.data() + 1 + i * 4, sizeof pair);
            EXPECT_EQ(pair[0], media::FloatToS16(left[size_t(i)])) << i;
            EXPECT_EQ(pair[1], media::FloatToS16(right[size_t(i)])) << i;
        }
        EXPECT_EQ(out[0], 0xAA);
        EXPECT_EQ(out[size_t(n) * 4 + 1], 0xAA);
        EXPECT_EQ(out[size_t(n) * 4 + 2], 0xAA);
    }
}

}  // namespace
