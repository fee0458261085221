// A video frame's row stretched into window columns: every column takes the
// frame pixel under its centre, picked eight at a time or one by one, with
// nothing written past the columns and nothing read past the row.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/host_sdl/FrameStretch.h"

namespace {

using host::FrameStretch;

struct StretchCase {
    const char* name;
    // The frame's pixels spread over dstWidth columns from dstX, which may be negative; only the
    // window columns [x0, x1) are written.
    int frameWidth, dstX, dstWidth, x0, x1;
    // What vectorised() should say on a CPU with AVX2; without it the answer is expected to be
    // false for every case.
    bool vectorisedWithAvx2;
};

bool cpuHasAvx2() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

std::vector<uint8_t> randomRow(int width, unsigned seed) {
    // A fixed seed gives the same row on each run, so a failure can be repeated.
    std::mt19937 rng(seed);
    std::vector<uint8_t> row(size_t(width) * 3);  // exactly the row: a read past it shows
    for (uint8_t& b : row) b = uint8_t(rng());
    return row;
}

// Checks the stretched row against the centre-pixel rule, and the guard
// words after it.
void expectStretched(FrameStretch& stretch, const StretchCase& c, uint32_t fill) {
    const std::vector<uint8_t> frame = randomRow(c.frameWidth, unsigned(c.dstWidth));
    const int n = c.x1 - c.x0;
    constexpr uint32_t kGuard = 0x5a5a5a5a;
    // Eight guard words, as many as one block of columns, catch a last block written whole where
    // only a tail was left.
    std::vector<uint32_t> out(size_t(n) + 8, kGuard);
    stretch.row(frame.data(), out.data(), fill);
    for (int i = 0; i < n; ++i) {
        // The centre lies at offset + 1/2; doubling both sides keeps the sum in integers. For 320
        // pixels over 200 columns, column 0 takes 320 / 400 = 0, column 1 takes 960 / 400 = 2 and
        // column 199 takes 127680 / 400 = 319, the last pixel.
        const int64_t sx =
            (int64_t(2 * (c.x0 + i - c.dstX) + 1) * c.frameWidth) / (int64_t(2) * c.dstWidth);
        const uint8_t* p = &frame[size_t(sx) * 3];
        // The first byte goes to bits 16 to 23, the second to 8 to 15, the third to the lowest;
        // fill supplies the top byte.
        const uint32_t want = fill | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        ASSERT_EQ(out[size_t(i)], want) << "column " << i << " (frame pixel " << sx << ")";
    }
    for (size_t i = size_t(n); i < out.size(); ++i) ASSERT_EQ(out[i], kGuard) << "past the end";
}

class FrameStretchRows : public ::testing::TestWithParam<StretchCase> {};

TEST_P(FrameStretchRows, EachColumnTakesThePixelUnderItsCentre) {
    const StretchCase& c = GetParam();
    FrameStretch stretch;
    stretch.plan(c.frameWidth, c.dstX, c.dstWidth, c.x0, c.x1);
    ASSERT_EQ(stretch.columns(), c.x1 - c.x0);
    EXPECT_EQ(stretch.vectorised(), c.vectorisedWithAvx2 && cpuHasAvx2());
    // One plan serves both rows, so drawing a row must leave the plan usable.
    for (uint32_t fill : {0u, 0xff000000u}) expectStretched(stretch, c, fill);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrameStretchRows,
    ::testing::Values(StretchCase{"SameSize", 320, 0, 320, 0, 320, true},
                      StretchCase{"Enlarged", 320, 262, 500, 262, 762, true},
                      StretchCase{"Shrunk", 320, 37, 200, 37, 237, true},
                      StretchCase{"ToHalf", 320, 0, 160, 0, 160, true},
                      StretchCase{"EightColumnsOverSixteenPixelsOneByOne", 320, 0, 140, 0, 140,
                                  false},
                      StretchCase{"FarUnderHalfOneByOne", 320, 0, 120, 0, 120, false},
                      StretchCase{"ClippedOnTheLeft", 320, -37, 500, 0, 463, true},
                      StretchCase{"ClippedOnTheRight", 320, 900, 500, 900, 1024, true},
                      StretchCase{"TailAfterTheBlocks", 321, 3, 503, 3, 506, true},
                      StretchCase{"NarrowerThanABlock", 5, 0, 7, 0, 7, false},
                      StretchCase{"OnePixelFrame", 1, 0, 9, 0, 9, true},
                      StretchCase{"LastPixelsOfAWideFrame", 1920, 0, 1000, 0, 1000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes from 500 columns to 130 and back on one object: columns left from the longer plan would
// spoil the count or the guard words, and the second long plan must be complete again.
TEST(FrameStretch, APlanForAnotherPlaceReplacesTheLast) {
    const StretchCase big{"", 320, 262, 500, 262, 762, true};
    const StretchCase small{"", 160, 10, 130, 10, 140, true};
    FrameStretch stretch;
    stretch.plan(big.frameWidth, big.dstX, big.dstWidth, big.x0, big.x1);
    expectStretched(stretch, big, 0);
    stretch.plan(small.frameWidth, small.dstX, small.dstWidth, small.x0, small.x1);
    ASSERT_EQ(stretch.columns(), small.x1 - small.x0);
    expectStretched(stretch, small, 0);
    stretch.plan(big.frameWidth, big.dstX, big.dstWidth, big.x0, big.x1);
    expectStretched(stretch, big, 0xff000000u);
}

}  // namespace
