/*
 * Checks the I420 to RGB24 conversion against fixed pixel values, against the formulas behind its
 * tables, and by comparing the vector paths byte for byte with the table path. The table path is
 * the reference in those comparisons, so an error shared by both can show up only in the fixed
 * values and formulas. Output is bottom-up: memory row 0 holds the last picture row.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "services/media/ColorTables.h"

using services::media::ColorTables;
using services::media::ConversionPath;
using services::media::convertI420ToRgb24BottomUp;
using services::media::convertI420ToRgb24BottomUpWith;

namespace {

// One colour and the bytes expected for it, listed in memory order: red, green, blue.
struct Case {
    uint8_t y, u, v;
    std::array<uint8_t, 3> rgb;
};

class TwoByTwo : public ::testing::TestWithParam<Case> {};

TEST_P(TwoByTwo, FourEqualPixels) {
    const Case c = GetParam();
    // The smallest full I420 picture: four Y bytes, then one U and one V shared by the four
    // pixels.
    const uint8_t frame[6] = {c.y, c.y, c.y, c.y, c.u, c.v};
    uint8_t out[12] = {};
    convertI420ToRgb24BottomUp(frame, 2, 2, out);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(out[p * 3 + 0], c.rgb[0]) << "pixel " << p;
        EXPECT_EQ(out[p * 3 + 1], c.rgb[1]) << "pixel " << p;
        EXPECT_EQ(out[p * 3 + 2], c.rgb[2]) << "pixel " << p;
    }
}

// The results are cut off, not rounded: Y 235 gives 76309 * 219 >> 16 = 254, not 255. Y 255 would
// give 278 and is clamped to 255. For 0, 0, 0 the chroma terms lift green to 135 while red and
// blue clamp to 0.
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
    // Filling with 128 settles the chroma planes; the loop below then overwrites the Y plane. The
    // largest Y is 16 + 143 = 159, so no row wraps around.
    std::vector<uint8_t> frame(services::media::i420Size(w, h), 128);
    // Each picture row gets its own grey: Y = 16 + row (chroma neutral).
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) frame[size_t(row * w + x)] = uint8_t(16 + row);
    std::vector<uint8_t> out(size_t(w * h * 3), 0xAA);
    convertI420ToRgb24BottomUp(frame.data(), w, h, out.data());
    ASSERT_EQ(out.size(), 76032u);
    for (int memRow = 0; memRow < h; ++memRow) {
        const int pictureRow = h - 1 - memRow;
        // With neutral chroma just the luma term is left, and Y - 16 is the picture row. Memory
        // row 0 is picture row 143: 76309 * 143 >> 16 = 166.
        const int expect = (76309 * pictureRow) >> 16;
        for (int x = 0; x < w * 3; ++x)
            ASSERT_EQ(out[size_t(memRow * w * 3 + x)], expect) << "memory row " << memRow;
    }
}

TEST(ColorConversion, OddSizeLeavesLastRowAndColumnBlack) {
    const int w = 3, h = 3;
    std::vector<uint8_t> frame(services::media::i420Size(w, h), 255);
    // The 0xAA fill means the black bytes checked below cannot be left over from the buffer's
    // start state.
    std::vector<uint8_t> out(size_t(w * h * 3), 0xAA);
    convertI420ToRgb24BottomUp(frame.data(), w, h, out.data());
    // Picture row 2 is memory row 0: never written, so black.
    for (int x = 0; x < w * 3; ++x) EXPECT_EQ(out[size_t(x)], 0);
    // Column 2 of every row is black.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(out[size_t(r * w * 3 + 6 + c)], 0);
}

TEST(ColorTables, EveryEntryIsItsLinearFormula) {
    // The vector paths compute these formulas instead of looking them up.
    const ColorTables& t = ColorTables::shared();
    // Luma is zero at 16, the chroma tables at 128. A changed constant here has to be changed in
    // the vector paths as well, or the comparisons below fail.
    for (int s = 0; s < 256; ++s) {
        ASSERT_EQ(t.luma[s], 76309 * (s - 16)) << s;
        ASSERT_EQ(t.vToRed[s], 104597 * (s - 128)) << s;
        ASSERT_EQ(t.uToGreen[s], 25675 * (s - 128)) << s;
        ASSERT_EQ(t.vToGreen[s], 53279 * (s - 128)) << s;
        ASSERT_EQ(t.uToBlue[s], 132201 * (s - 128)) << s;
    }
    // The index is shifted by 384 so that negative sums can be looked up. Blue goes furthest: Y 0
    // with U 0 gives -277, Y 255 with U 255 gives 534, both within -384 to 639.
    for (int i = -384; i < 640; ++i)
        ASSERT_EQ(t.clamp[i + 384], i < 0 ? 0 : i > 255 ? 255 : i) << i;
}

// Whatever is not Sse41 is named Avx2, so a further path in the suite needs a name of its own
// here.
std::string pathName(const ::testing::TestParamInfo<ConversionPath>& info) {
    return info.param == ConversionPath::Sse41 ? "Sse41" : "Avx2";
}

class VectorPath : public ::testing::TestWithParam<ConversionPath> {
  protected:
    // Skipping in SetUp keeps the test body from running, which would otherwise execute
    // instructions this processor does not have.
    void SetUp() override {
        if (!services::media::conversionPathAvailable(GetParam()))
            GTEST_SKIP() << "this processor lacks the instructions";
    }
};

TEST_P(VectorPath, MatchesTheTablesForEveryYuvTriple) {
    // One frame per U: chroma column bx has V = bx, and the 64 block rows
    // give each block's four pixels every Y between them, at a different
    // start per column, so every (Y, U, V) passes through every lane.
    const int w = 512, h = 128;
    std::vector<uint8_t> frame(services::media::i420Size(w, h));
    std::vector<uint8_t> want(size_t(w * h * 3)), got(want.size());
    uint8_t* yPlane = frame.data();
    uint8_t* uPlane = yPlane + w * h;
    uint8_t* vPlane = uPlane + (w / 2) * (h / 2);
    // Block row by and column bx give the four values from 4 * by + 37 * bx upwards, modulo 256.
    // For bx = 1 they run from 37 to 40 in the first block row and from 33 to 36 in the last, so
    // 64 block rows cover the 256 Y values once.
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x)
            yPlane[row * w + x] = uint8_t(4 * (row / 2) + 2 * (row & 1) + (x & 1) + 37 * (x / 2));
    for (int by = 0; by < h / 2; ++by)
        for (int bx = 0; bx < w / 2; ++bx) vPlane[by * (w / 2) + bx] = uint8_t(bx);
    // Only the U plane changes between rounds; Y and V stay as laid out above.
    for (int u = 0; u < 256; ++u) {
        std::memset(uPlane, u, size_t((w / 2) * (h / 2)));
        convertI420ToRgb24BottomUpWith(ConversionPath::Tables, frame.data(), w, h, want.data());
        convertI420ToRgb24BottomUpWith(GetParam(), frame.data(), w, h, got.data());
        ASSERT_EQ(0, std::memcmp(want.data(), got.data(), want.size())) << "U = " << u;
    }
}

struct Size {
    int w, h;
};

TEST_P(VectorPath, MatchesTheTablesOnRandomFramesOfManySizes) {
    // Widths around the 16- and 32-pixel steps leave table-walked tails;
    // odd sizes keep their black last row and column.
    const Size sizes[] = {{2, 2},     {14, 2},    {16, 2},    {18, 4},    {30, 6},
                          {32, 2},    {34, 4},    {48, 10},   {62, 8},    {64, 64},
                          {66, 66},   {3, 3},     {17, 5},    {33, 17},   {65, 3},
                          {176, 144}, {177, 145}, {352, 288}, {575, 431}, {576, 432}};
    // The fixed seed repeats the same frames in every run, so a failing size can be reproduced.
    std::mt19937 rng(30);
    for (const Size s : sizes) {
        std::vector<uint8_t> frame(services::media::i420Size(s.w, s.h));
        for (auto& b : frame) b = uint8_t(rng());
        // The two buffers start with different bytes, so a byte that either path leaves unwritten
        // shows up as a mismatch.
        std::vector<uint8_t> want(size_t(s.w * s.h * 3), 0x5A), got(want.size(), 0xA5);
        convertI420ToRgb24BottomUpWith(ConversionPath::Tables, frame.data(), s.w, s.h, want.data());
        convertI420ToRgb24BottomUpWith(GetParam(), frame.data(), s.w, s.h, got.data());
        ASSERT_EQ(0, std::memcmp(want.data(), got.data(), want.size())) << s.w << "x" << s.h;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, VectorPath,
                         ::testing::Values(ConversionPath::Sse41, ConversionPath::Avx2), pathName);

TEST(ColorConversion, DefaultPathIsTheBestAndMatchesTheTables) {
    const int w = 176, h = 144;
    std::vector<uint8_t> frame(services::media::i420Size(w, h));
    std::mt19937 rng(176);
    for (auto& b : frame) b = uint8_t(rng());
    std::vector<uint8_t> want(size_t(w * h * 3)), got(want.size());
    convertI420ToRgb24BottomUpWith(ConversionPath::Tables, frame.data(), w, h, want.data());
    // No path is named here, so the converter picks one itself; its output must still equal that
    // of the tables.
    convertI420ToRgb24BottomUp(frame.data(), w, h, got.data());
    EXPECT_EQ(0, std::memcmp(want.data(), got.data(), want.size()));
    EXPECT_TRUE(services::media::conversionPathAvailable(services::media::bestConversionPath()));
}

// A decoder's planes: rows padded out to a wider stride, each plane on its
// own, with bytes in the padding that must not show.
TEST(ColorConversion, PlanesWithStridesConvertAsThePackedPicture) {
    const Size sizes[] = {{176, 144}, {66, 66}, {640, 480}};
    std::mt19937 rng(640);
    for (const Size s : sizes) {
        std::vector<uint8_t> packed(services::media::i420Size(s.w, s.h));
        for (auto& b : packed) b = uint8_t(rng());
        const int cw = s.w / 2, ch = s.h / 2;
        // The three strides differ, 208, 104 and 136 for width 176, so using one plane's stride
        // for another gives a wrong picture.
        const int stride[3] = {s.w + 32, cw + 16, cw + 48};
        const int rows[3] = {s.h, ch, ch}, widths[3] = {s.w, cw, cw};
        std::vector<uint8_t> planes[3];
        const uint8_t* from = packed.data();
        for (int p = 0; p < 3; ++p) {
            // The 0xEE bytes stay in the padding after each row and would colour the output if a
            // row were read too far.
            planes[p].assign(size_t(stride[p]) * size_t(rows[p]), 0xEE);
            // The source pointer runs on through the packed frame across the three planes, so they
            // must be taken in the order Y, U, V. The sizes are even, which makes the halved
            // widths and heights exact.
            for (int r = 0; r < rows[p]; ++r, from += widths[p])
                std::memcpy(planes[p].data() + size_t(r) * size_t(stride[p]), from,
                            size_t(widths[p]));
        }
        const uint8_t* plane[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
        std::vector<uint8_t> want(size_t(s.w * s.h * 3), 0x5A), got(want.size(), 0xA5);
        convertI420ToRgb24BottomUp(packed.data(), s.w, s.h, want.data());
        services::media::convertI420PlanesToRgb24BottomUp(plane, stride, s.w, s.h, got.data());
        ASSERT_EQ(0, std::memcmp(want.data(), got.data(), want.size())) << s.w << "x" << s.h;
    }
}

}  // namespace
