#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "services/media/ColorTables.h"

using services::media::convertI420ToRgb24BottomUp;

namespace {

struct Case {
    uint8_t y, u, v;
    std::array<uint8_t, 3> rgb;
};

class TwoByTwo : public ::testing::TestWithParam<Case> {};

TEST_P(TwoByTwo, FourEqualPixels) {
    const Case c = GetParam();
    const uint8_t frame[6] = {c.y, c.y, c.y, c.y, c.u, c.v};
    uint8_t out[12] = {};
    convertI420ToRgb24BottomUp(frame, 2, 2, out);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(out[p * 3 + 0], c.rgb[0]) << "pixel " << p;
        EXPECT_EQ(out[p * 3 + 1], c.rgb[1]) << "pixel " << p;
        EXPECT_EQ(out[p * 3 + 2], c.rgb[2]) << "pixel " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Goldens, TwoByTwo,
    ::testing::Values(Case{16, 128, 128, {0, 0, 0}}, Case{235, 128, 128, {254, 254, 254}},
                      Case{255, 128, 128, {255, 255, 255}}, Case{81, 90, 240, {254, 0, 0}},
                      Case{145, 54, 34, {0, 255, 0}}, Case{41, 240, 110, {0, 0, 255}},
                      Case{0, 0, 0, {0, 135, 0}}, Case{255, 255, 255, {255, 125, 255}}));

TEST(ColorConversion, TwoByTwoRowsAreFlipped) {
    // Top row white, bottom row black: memory starts with the black row.
    const uint8_t frame[6] = {255, 255, 16, 16, 128, 128};
    uint8_t out[12] = {};
    convertI420ToRgb24BottomUp(frame, 2, 2, out);
    const uint8_t want[12] = {0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(0, std::memcmp(out, want, sizeof want));
}

TEST(ColorConversion, Cif176x144FirstRowInMemoryIsLastPictureRow) {
    const int w = 176, h = 144;
    ASSERT_EQ(services::media::i420Size(w, h), size_t(w * h * 3 / 2));
    std::vector<uint8_t> frame(services::media::i420Size(w, h), 128);
    // Each picture row gets its own grey: Y = 16 + row (chroma neutral).
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) frame[size_t(row * w + x)] = uint8_t(16 + row);
    std::vector<uint8_t> out(size_t(w * h * 3), 0xAA);
    convertI420ToRgb24BottomUp(frame.data(), w, h, out.data());
    ASSERT_EQ(out.size(), 76032u);
    for (int memRow = 0; memRow < h; ++memRow) {
        const int pictureRow = h - 1 - memRow;
        const int expect = (76309 * pictureRow) >> 16;
        for (int x = 0; x < w * 3; ++x)
            ASSERT_EQ(out[size_t(memRow * w * 3 + x)], expect) << "memory row " << memRow;
    }
}

TEST(ColorConversion, OddSizeLeavesLastRowAndColumnBlack) {
    const int w = 3, h = 3;
    std::vector<uint8_t> frame(services::media::i420Size(w, h), 255);
    std::vector<uint8_t> out(size_t(w * h * 3), 0xAA);
    convertI420ToRgb24BottomUp(frame.data(), w, h, out.data());
    // Picture row 2 is memory row 0: never written, so black.
    for (int x = 0; x < w * 3; ++x) EXPECT_EQ(out[size_t(x)], 0);
    // Column 2 of every row is black.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(out[size_t(r * w * 3 + 6 + c)], 0);
}

}  // namespace
